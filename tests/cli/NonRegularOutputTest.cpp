// `gen` and `catalogue --output` named a FIFO or a device write into it; the node stays what it
// was. Before, both saved through a temporary renamed over the target and so replaced the node
// with a regular file (as root, `gen LIST /dev/null` replaced the machine's /dev/null).

#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/FifoReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

struct OutputCase
{
    const char* what;
    std::vector<std::string> (*args)(const TempDir& dir, const std::string& output);
    const char* written;
};

std::vector<std::string> genArgs(const TempDir& dir, const std::string& output)
{
    return {"gen", dir.write("listing.txt", "name=[n]: k type=[t]: u dir=[d]\nentry = [e] hash=h\n"), output};
}

std::vector<std::string> catalogueArgs(const TempDir& dir, const std::string& output)
{
    return {"catalogue", "--output", output, dir.write("x.wrf", "file T \"a.txt\"\n")};
}

const OutputCase kCases[] = {
    {"gen", genArgs, "k,n,t,u,d\nh,e,MISCDATA,\n"},
    {"catalogue", catalogueArgs, "593c66,x.wrf,WRF,\n4239d4,a.txt,T,\n"},
};

void PrintTo(const OutputCase& row, std::ostream* out)
{
    *out << row.what;
}

class NonRegularOutput : public ::testing::TestWithParam<OutputCase>
{
protected:
    TempDir dir;
};

} // namespace

TEST_P(NonRegularOutput, AFifoIsWrittenInto)
{
    const std::string output = dir.file("out");
    FifoReader reader(output);
    const CliResult r = runCli(GetParam().args(dir, output));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(reader.finish(), GetParam().written);
    struct stat info = {};
    ASSERT_EQ(::lstat(output.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
}

TEST_P(NonRegularOutput, ADeviceIsWrittenIntoAndStays)
{
    // A node with /dev/null's numbers, in the test's own folder.
    const std::string output = dir.file("null");
    if (::mknod(output.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod needs root";
    const CliResult r = runCli(GetParam().args(dir, output));
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat info = {};
    ASSERT_EQ(::lstat(output.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
    // Nothing was left beside it either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "the input and the device only";
}

INSTANTIATE_TEST_SUITE_P(Commands, NonRegularOutput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OutputCase>& row) {
                             return std::string(row.param.what);
                         });
