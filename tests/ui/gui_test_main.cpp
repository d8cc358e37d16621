// The GUI tests: QTest classes run one after the other on the offscreen platform.

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "platform/platform_init.h"
#include "shell/ui/cursor_set.h"
#include "tests/ui/gui_test_support.h"

// The list is built on first use, so registrations from static objects in other files can fill it
// whatever order those files are initialised in.
std::vector<GuiTestFactory>& guiTests()
{
    static std::vector<GuiTestFactory> tests;
    return tests;
}

// Call this before the action that opens the box, which blocks in its own event loop; the timer
// still fires there. The box must have the given button, and seen must live until then.
void answerNextMessageBox(QMessageBox::StandardButton button, SeenMessageBox* seen)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (seen)
            *seen = {box->text(), box->windowTitle()};
        // Text is read and polling stopped before the click, since the click ends the box.
        poll->stop();
        poll->deleteLater();
        box->button(button)->click();
    });
    poll->start(10);
}

void closePendingNote()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "pendingNote")
            widget->close();
    // Deferred deletions otherwise wait for the event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// The offscreen platform warns about every window it cannot raise; the rest goes on.
QtMessageHandler defaultHandler = nullptr;
// Needs defaultHandler, which main() sets when installing this.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support"))
        defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication application(argc, argv);
    initPlatform();
    loadCursors();
    int failures = 0;
    for (const GuiTestFactory& factory : guiTests()) {
        QObject* test = factory();
        failures += QTest::qExec(test, argc, argv);
        delete test;
    }
    closePlatform();
    // Not the raw count, because exit statuses may keep only eight bits.
    return failures == 0 ? 0 : 1;
}
