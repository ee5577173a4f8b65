// Saves a generation project over and over until it is killed: the save tests kill it at random
// moments and then check that the project opens as one save throughout.
//   tevo_save_loop <project file> <first generation>

#include "SaveGenerations.h"

#include "ProgramState.h"
#include "ProjectFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int first = QString::fromLocal8Bit(argv[2]).toInt();
    // The settings start at their defaults, as in the program.
    ResetProgramState();
    SignInGenerationUser();
    BuildGenerationProject(QFileInfo(path).absolutePath(), 40);
    for (int generation = first;; ++generation) {
        StampGeneration(generation);
        const int status = WriteProjectFile(CurrentProject.get(), path, false);
        if (status != 0) {
            std::fprintf(stderr, "save %d: status %d\n", generation, status);
            return 1;
        }
        // The first save is done: the parent may start its clock.
        if (generation == first) {
            std::printf("saved\n");
            std::fflush(stdout);
        }
    }
}
