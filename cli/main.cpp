#include "cli/Cli.h"
#include "settings/DataFolders.h"

#include <QCoreApplication>
#include <QFile>

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::ios::sync_with_stdio(false);
    tallowmere::cli::Environment env;
    const tallowmere::DataFolders folders =
        tallowmere::dataFolders(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    env.programDir = folders.program;
    env.userDir = folders.user;
    env.stderrIsTerminal = ::isatty(STDERR_FILENO) != 0;
    return tallowmere::cli::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, env);
}
