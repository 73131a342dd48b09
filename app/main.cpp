// Corvane, the desktop tag editor: corvane [FOLDER]
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "app/ui/MainWindow.h"
#include "app/ui/Style.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    corvane::ApplyCornflowerStyle(application);
    QApplication::setApplicationName(corvane::kAppTitle);
    QApplication::setApplicationVersion(corvane::kAppVersion);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Edits the tags of the audio files in a folder and its sub-folders."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The folder to show instead of the last one."),
                                 QStringLiteral("[FOLDER]"));
    parser.process(application);

    corvane::TMainWindowOptions options;
    if (!parser.positionalArguments().isEmpty())
        options.StartFolder = QDir(parser.positionalArguments().first()).absolutePath();
    corvane::TFrmMain window(std::move(options));
    window.show();
    return application.exec();
}
