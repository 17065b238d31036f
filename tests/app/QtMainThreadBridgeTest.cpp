// The window application's main-thread bridge: an error that escapes a handler of the main loop
// is shown in a message box captioned "Error", and the loop goes on.
#include "app/QtMainThreadBridge.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/MessageWindow.h"

namespace {

constexpr UINT WM_TEST = WM_APP + 1;

TEST(QtMainThreadBridgeTest, AnErrorInAWindowProcedureIsShownInAnErrorBoxAndTheLoopGoesOn) {
  const TQtMainThreadBridge bridge;
  int handled = 0;
  const HWND window = AllocateHWnd([&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    if (wParam == 1) throw std::runtime_error("the engine event failed");
    ++handled;
    return 0;
  });
  // Closes the box once it is up (it runs its own event loop) and notes what it showed.
  QString caption;
  QString text;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      caption = box->windowTitle();
      text = box->text();
      box->accept();
    }
  });
  closer.start(10);
  PostMessage(window, WM_TEST, 1, 0);
  PostMessage(window, WM_TEST, 2, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return handled == 1; }, 20000));
  DeallocateHWnd(window);
  EXPECT_EQ(caption.toStdString(), "Error");
  EXPECT_EQ(text.toStdString(), "the engine event failed");
}

}  // namespace
