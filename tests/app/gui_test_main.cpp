// The GUI tests on the offscreen platform: velmora_gui_tests CLASS [QTest
// options] runs one test class, as ctest does for each in parallel; without a
// class name every class runs, one after the other.

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/output/file_dialog.h"
#include "platform/platform_init.h"
#include "app/views/cursor_set.h"
#include "tests/app/gui_test_support.h"

namespace {
// Polls waiting for a box or dialog to answer.
std::vector<QPointer<QTimer>> pendingAnswers;
}

std::vector<GuiTestFactory>& guiTests()
{
    static std::vector<GuiTestFactory> tests;
    return tests;
}

void answerNextMessageBox(QMessageBox::StandardButton button, SeenMessageBox* seen)
{
    auto* poll = new QTimer;
    pendingAnswers.push_back(poll);
    QObject::connect(poll, &QTimer::timeout, [poll, button, seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box without that button is another one's: this answer waits on.
        if (!box || !box->button(button))
            return;
        if (seen)
            *seen = {box->text(), box->windowTitle()};
        poll->stop();
        poll->deleteLater();
        box->button(button)->click();
    });
    poll->start(10);
}

void answerNextFileDialog(const QString& fileName, SeenFileDialog* seen)
{
    fileDialogStandIn = [fileName, seen](const FileDialogRequest& request) {
        if (seen) {
            QStringList filters;
            for (const FileType& type : request.filter)
                filters << QString::fromStdString(type.description);
            *seen = {QString::fromStdString(request.title), QString::fromStdString(request.initialFolder),
                     filters.join(";;"), request.kind == FileDialogKind::save};
        }
        const FileDialogResult result{!fileName.isEmpty(), fileName.toStdString()};
        // It answers one dialog; clearing it ends this lambda, so nothing of it is used after.
        fileDialogStandIn = nullptr;
        return result;
    };
}

void forgetPendingAnswers()
{
    for (const QPointer<QTimer>& poll : pendingAnswers)
        delete poll.data();
    pendingAnswers.clear();
    fileDialogStandIn = nullptr;
}

void actOnNextWindow(const QString& objectName, std::function<void(QWidget*)> action)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, objectName, action] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == objectName && widget->isVisible()) {
                poll->stop();
                poll->deleteLater();
                action(widget);
                return;
            }
    });
    poll->start(10);
}

namespace {

// The offscreen platform warns about every window it cannot raise; the rest goes on.
QtMessageHandler defaultHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support"))
        defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    // A first argument that is no option names the class; QTest sees the rest.
    std::string onlyClass;
    if (argc > 1 && argv[1][0] != '-') {
        onlyClass = argv[1];
        for (int i = 1; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        argv[--argc] = nullptr;
    }
    defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication application(argc, argv);
    initPlatform();
    loadCursors();
    int failures = 0, classesRun = 0;
    for (const GuiTestFactory& factory : guiTests()) {
        QObject* test = factory();
        if (onlyClass.empty() || onlyClass == test->metaObject()->className()) {
            ++classesRun;
            failures += QTest::qExec(test, argc, argv);
        }
        delete test;
    }
    closePlatform();
    if (classesRun == 0) {
        std::fprintf(stderr, "velmora_gui_tests: no test class %s\n", onlyClass.c_str());
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
