/*
 * Sets up and runs the command-line program. It first calls reserveStandardDescriptors, before
 * QCoreApplication exists. It then sends standard output through a DescriptorBuffer whose error
 * state run can query through env.outputError. The Environment is filled with the data folders,
 * the remember-names setting and whether stdout and stderr are terminals. The arguments after the
 * program name go to run, whose result becomes the exit status.
 */
#include "cli/Cli.h"
#include "cli/DescriptorBuffer.h"
#include "settings/DataFolders.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFile>

#include <iostream>
#include <ostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    tallowmere::cli::reserveStandardDescriptors();
    QCoreApplication app(argc, argv);
    // Unties the C++ streams from C stdio, so standard output is written only through outBuffer.
    std::ios::sync_with_stdio(false);
    tallowmere::cli::DescriptorBuffer outBuffer(STDOUT_FILENO);
    std::ostream out(&outBuffer);
    tallowmere::cli::Environment env;
    env.outputError = [&outBuffer] { return outBuffer.error(); };
    const tallowmere::DataFolders folders =
        tallowmere::dataFolders(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    env.programDir = folders.program;
    env.userDir = folders.user;
    env.rememberNames = tallowmere::rememberNamesSetting(tallowmere::Settings());
    env.stderrIsTerminal = ::isatty(STDERR_FILENO) != 0;
    env.stdoutIsTerminal = ::isatty(STDOUT_FILENO) != 0;
    return tallowmere::cli::run(std::vector<std::string>(argv + 1, argv + argc), out, std::cerr, env);
}
