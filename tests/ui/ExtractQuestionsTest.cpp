// The window's wording of the questions an extraction run asks: the Part's fixed texts for the
// access and create boxes, and texts of the same shape for the other problems.

#include "ui/extract/ExtractQuestions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using tallowmere::ExtractProblem;
using tallowmere::ExtractProblemKind;

namespace {

// This hint ends every expected text that offers Ignore; the expected "create" text does not
// include it.
const char kHint[] = "Choose Ignore to continue with the next file.";

// Each row gives a label for failure messages, the fields that make up the problem, and the exact
// text the window must show for it.
struct Case
{
    const char* what;
    // facts runs on a problem whose path is already "/d/f", so a row only sets the fields it
    // varies.
    std::function<void(ExtractProblem&)> facts;
    std::string text;
};

} // namespace

TEST(ExtractQuestions, EachProblemIsWordedForTheWindow)
{
    using Kind = ExtractProblemKind;
    // This one text is expected for three rows: any Access problem gets the same box, whatever the
    // errno, the write-protected flag or copyBegun. Line breaks in these texts are carriage
    // returns.
    const std::string access = "Couldn't access the file. /d/f\r\rMake sure you're not trying to overwrite a "
                               "write-protected file. " +
                               std::string(kHint);
    // clang-format off
    const Case cases[] = {
        {"a write-protected file",
         [](ExtractProblem& p) { p.kind = Kind::Access; p.error = EACCES; p.writeProtected = true; },
         access},
        {"a name too long: the same box, whatever the reason",
         [](ExtractProblem& p) { p.kind = Kind::Access; p.error = ENAMETOOLONG; },
         access},
        {"the rename over the old file refused",
         [](ExtractProblem& p) { p.kind = Kind::Access; p.error = EPERM; p.copyBegun = true; },
         access},
        {"the file cannot be created",
         [](ExtractProblem& p) { p.kind = Kind::Create; p.error = EROFS; },
         "Couldn't create the file \r/d/f\rMake sure you have write access to whereever you're extracting and "
         "that the filename does not contain invalid characters."},
        {"the archive ends before the data, found before writing",
         [](ExtractProblem& p) { p.kind = Kind::Read; p.archiveEnds = true; },
         "Couldn't read the file /d/f from the archive: the archive ends before the entry's data does.\r\r"
         "Nothing was written. " + std::string(kHint)},
        {"a read error while copying",
         [](ExtractProblem& p) { p.kind = Kind::Read; p.readError = "Input/output error"; p.copyBegun = true; },
         "Couldn't read the file /d/f from the archive: read error (Input/output error).\r\r"
         "The incomplete file was deleted. " + std::string(kHint)},
        {"a full disk",
         [](ExtractProblem& p) { p.kind = Kind::Write; p.error = ENOSPC; p.copyBegun = true; },
         "Couldn't write the file /d/f: No space left on device\r\rThe incomplete file was deleted. " +
         std::string(kHint)},
        {"a copy that cannot be deleted",
         [](ExtractProblem& p) {
             // Here the leftover copy could not be removed, so the expected text names the
             // leftover path and its own error instead of saying it was deleted.
             p.kind = Kind::Write; p.error = EIO; p.copyBegun = true;
             // The error wordings expected in these rows ("No space left on device", "Read-only
             // file system") are the C library's strerror texts for these errno values.
             p.leftover = "/d/.tallowmere-x"; p.leftoverError = EROFS;
         },
         "Couldn't write the file /d/f: Input/output error\r\rThe incomplete file /d/.tallowmere-x could not be "
         "deleted (Read-only file system). " + std::string(kHint)},
        {"an unsafe name, with a NUL shown",
         [](ExtractProblem& p) { p.kind = Kind::UnsafePath; p.path = std::string("/d/a\0b", 6); },
         "Couldn't extract the file /d/a\\0b\r\rIts name or directory in the archive would lead outside the "
         "destination folder or is not a valid file name, so it was not written. " + std::string(kHint)},
        {"a link on the way",
         [](ExtractProblem& p) { p.kind = Kind::FolderLink; p.path = "/d/stats/f"; p.link = "/d/stats"; },
         "Couldn't extract the file /d/stats/f\r\rThe folder /d/stats is a symbolic link, which extraction never "
         "follows, so the file was not written. " + std::string(kHint)},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new problem for each row keeps fields set by one row from leaking into the next.
        ExtractProblem problem;
        // Only the UnsafePath and FolderLink rows replace this default path. The NUL row builds a
        // six-byte string so the embedded NUL survives, and expects it shown as backslash-zero.
        problem.path = "/d/f";
        c.facts(problem);
        EXPECT_EQ(tallowmere::extractQuestionText(problem).toStdString(), c.text) << c.what;
    }
}
