// quorrin: the desktop program. Lists the structure of TIFF and DNG files,
// one listing window per file.

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>

#include "app/app.h"
#include "app/app_dialogs.h"

namespace {

// The windows' icon, in the sizes rendered from dist/quorrin.svg at build time.
QIcon WindowIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString file = QStringLiteral(":/icons/hicolor/%1x%1/apps/quorrin.png").arg(size);
    if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
  }
  return icon;
}

void NameTheProgram() {
  QCoreApplication::setApplicationName(QStringLiteral("Quorrin"));
  QCoreApplication::setOrganizationName(QStringLiteral("Quorrin"));  // the settings: File > Open Recent
  QCoreApplication::setApplicationVersion(QString::fromLatin1(quorrin::App::kShortVersion));
}

void DescribeArguments(QCommandLineParser& arguments) {
  arguments.setApplicationDescription(QStringLiteral("Lists the structure of TIFF and DNG files."));
  arguments.addHelpOption();
  arguments.addVersionOption();
  arguments.addPositionalArgument(QStringLiteral("files"),
                                  QStringLiteral("Files to list, each in a window of its own."),
                                  QStringLiteral("[FILE...]"));
}

// --help and --version need no display: they are answered before the
// window system is reached, which fails where there is none. Anything else
// (Qt's own options among them) is left to the desktop application. Both
// print and end the program here.
void AnswerWithoutDisplay(int argc, char* argv[]) {
  const QCoreApplication core(argc, argv);
  NameTheProgram();
  QCommandLineParser arguments;
  DescribeArguments(arguments);
  if (!arguments.parse(QCoreApplication::arguments())) return;
  if (arguments.isSet(QStringLiteral("help"))) arguments.showHelp(0);
  if (arguments.isSet(QStringLiteral("version"))) arguments.showVersion();
}

}  // namespace

int main(int argc, char* argv[]) {
  AnswerWithoutDisplay(argc, argv);
  // Qt 6 scales for high-resolution displays by itself.
  QApplication application(argc, argv);
  NameTheProgram();
  QGuiApplication::setDesktopFileName(QStringLiteral("quorrin"));
  QApplication::setWindowIcon(WindowIcon());

  QCommandLineParser arguments;
  DescribeArguments(arguments);
  arguments.process(application);

  // For measuring only: with QUORRIN_QUIT_AFTER_LISTING set, the program lists
  // the files named on the command line in their windows and ends, without
  // the open dialog, so that a timer can take the time and memory of opening.
  const bool quitAfterListing = qEnvironmentVariableIsSet("QUORRIN_QUIT_AFTER_LISTING");

  quorrin::PlatformDialogs dialogs;
  quorrin::App app(dialogs);
  const bool windowOpen = app.Start(arguments.positionalArguments(), !quitAfterListing);
  if (quitAfterListing) QCoreApplication::processEvents();  // the last paint counts too
  if (!windowOpen || quitAfterListing) return 0;
  return application.exec();
}
