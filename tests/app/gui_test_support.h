#pragma once
// Helpers of the GUI tests: registration of the test classes with the one test
// program, answering message boxes, and a clean state for each test.

#include <QMessageBox>
#include <QObject>
#include <functional>
#include <vector>

using GuiTestFactory = std::function<QObject*()>;
std::vector<GuiTestFactory>& guiTests();

struct GuiTestRegistration {
    explicit GuiTestRegistration(GuiTestFactory factory) { guiTests().push_back(std::move(factory)); }
};
#define REGISTER_GUI_TEST(Class) \
    static GuiTestRegistration registration##Class([] { return static_cast<QObject*>(new Class); })

// Presses the button of the next modal message box that has it as soon as
// it shows, and reports its text and caption.
struct SeenMessageBox {
    QString text, caption;
};
void answerNextMessageBox(QMessageBox::StandardButton button, SeenMessageBox* seen = nullptr);

// Answers the next file dialog with the file name (an empty name cancels it)
// instead of showing it, and reports what it was asked to show.
struct SeenFileDialog {
    QString title, folder, filter;
    bool saving = false;
};
void answerNextFileDialog(const QString& fileName, SeenFileDialog* seen = nullptr);
// Drops the answers to boxes and dialogs that have not come (resetGuiState does it too).
void forgetPendingAnswers();

// Runs an action on the next top-level widget of that object name once it shows.
void actOnNextWindow(const QString& objectName, std::function<void(QWidget*)> action);

