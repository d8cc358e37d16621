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

// Presses the button of the next modal message box as soon as it shows, and
// reports its text and caption.
struct SeenMessageBox {
    QString text, caption;
};
void answerNextMessageBox(QMessageBox::StandardButton button, SeenMessageBox* seen = nullptr);

// Closes the note of the stand-ins for parts not built yet.
void closePendingNote();
