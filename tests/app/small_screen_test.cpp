// A window on a screen smaller than the window's usual size: a 1280 x 900
// screen at a scale factor of 2 leaves 640 x 450 to lay windows out in.

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/app.h"
#include "app_test_support.h"

using namespace quorrin;
using namespace quorrin::testing;

class SmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init before each test function.
  void init() { ForgetStoredLayout(); }
  void windowsNeverOpenLargerThanTheScreen() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(available.size(), QSize(640, 450));
    QTemporaryDir dir;
    FakeDialogs dialogs;
    App app(dialogs);
    for (const QString name : {"one.tif", "two.tif", "three.tif"}) {
      app.Event_OpenDocument(WriteTestFile(dir, name, SmallTiff()));
    }
    for (WinList* window : app.Windows()) {
      // Frame geometry includes the decorations, which are settled only once the window is
      // exposed.
      QVERIFY(QTest::qWaitForWindowExposed(window));
      const QRect frame = window->frameGeometry();
      QVERIFY2(
          available.contains(frame),
          qPrintable(
              QString("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
      // The window must also be able to shrink to the screen's width, not just open inside it.
      QVERIFY(window->minimumSizeHint().width() <= available.width());
    }
    for (WinList* window : app.Windows()) window->close();
  }
};

int main(int argc, char** argv) {
  // The offscreen platform's screen, set before the application starts.
  QTemporaryDir dir;
  const QString config = dir.filePath("screen.json");
  QFile file(config);
  // Without the config file the run ends with 1 before any test function runs.
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 900,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  // The platform and the scale factor are both read when QApplication is constructed, so they have
  // to be in the environment before it.
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
  // With a device pixel ratio of 1 in the config, this factor alone halves the screen: 1280 x 900
  // device pixels become 640 x 450.
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication application(argc, argv);
  SmallScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "small_screen_test.moc"
