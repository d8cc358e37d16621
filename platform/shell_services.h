#pragma once
// What the desktop offers beyond windows: message boxes, modal loops, the file
// dialogs and the folder chooser, opening documents and addresses, starting
// programs, and letting pending messages run.

#include <functional>
#include <string>

class QWidget;

enum class MessageButtons { ok, okCancel, yesNo };
enum class MessageIcon { none, information, exclamation, question, error };
enum MessageAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

int messageBox(QWidget* owner, const std::string& text, const std::string& caption,
               MessageButtons buttons = MessageButtons::ok, MessageIcon icon = MessageIcon::none);

// Processes window messages, waiting for them, for as long as running() holds.
void runModalLoop(const std::function<bool()>& running);
void processPendingMessages();

// The file dialogs; filter as "JPEG (*.jpg *.jpeg);;BMP (*.bmp)". Empty when cancelled.
std::string openFileDialog(QWidget* owner, const std::string& title, const std::string& folder,
                           const std::string& filter);
std::string saveFileDialog(QWidget* owner, const std::string& title, const std::string& folder,
                           const std::string& filter);
// The folder chooser, folders only. The chosen folder ends in "/"; empty when cancelled.
std::string chooseFolder(QWidget* owner, const std::string& startFolder, const std::string& title = "Select DIR");

// Opens an address ("https://...", "mailto:...") with the desktop's program
// for it. Failures are not reported.
void shellOpenAddress(const std::string& address);

// Opens a document with the desktop's opener (documentOpener, "xdg-open"), without
// waiting for the viewer. failed runs, later, when the opener cannot be started
// or reports that it found no program for the document.
extern std::string documentOpener;
void openDocument(const std::string& path, std::function<void()> failed);
// Starts a program file, without arguments and without waiting; false when it could not.
bool startProgram(const std::string& path);

// The folder of the running program, ending in "/".
std::string programFolder();
