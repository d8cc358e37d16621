#pragma once
// What the controls of the three Tools dialogs do: which value each changes,
// by how much, which engine step it runs and which views it refreshes. Most
// act on shared values from any dialog; the arrow, zoom and stop buttons act
// on the view of the dialog's own window (Zentra view for dialog 2, [360]
// viewer for dialog 3, nothing for dialog 1).

#include <cstdint>
#include <string>

// Control ids of the Tools dialogs that the commands address.
namespace tools_id {
constexpr int kLeft = 415, kRight = 416, kUp = 413, kDown = 414, kStop = 417;
constexpr int kZoomOut = 411, kZoomIn = 412;
constexpr int kRotateLeft = 3013, kRotateRight = 3014;
constexpr int kShowZentra = 3015, kShowViewer = 3016;
constexpr int kFixRotation = 432, kFitZoom = 602;
constexpr int kWorkArea1 = 424, kWorkArea2 = 425, kWorkArea3 = 427;
constexpr int kStep1 = 551, kStep3 = 552, kStep5 = 553;
constexpr int kHorizontalAdd = 578, kHorizontalSubtract = 579;
constexpr int kVerticalSubtract = 580, kVerticalAdd = 581;
constexpr int kFixStitch = 582, kStitch = 4007, kSaveTuning = 464;
constexpr int kClearLogic = 4008, kClearLogicValue = 4010, kClearLogicFill = 4011;
constexpr int kSeamList = 604, kMultiMode = 596, kMorph = 603;
constexpr int kNormalise = 5089, kFixNormalise = 428, kFixBrightness = 598;
constexpr int kBrightness1 = 599, kBrightness2 = 600, kBrightness3 = 601;
constexpr int kResetBrightness1 = 5181, kResetBrightness2 = 5182, kResetBrightness3 = 5183;
constexpr int kRed = 490, kGreen = 491, kBlue = 492;
constexpr int kResetRed = 3231, kResetGreen = 3232, kResetBlue = 3233;
constexpr int kStandardPen = 3030, kPart1Pen = 3022, kPart2Pen = 3023, kPart3Pen = 3024, kEraser = 3025;
constexpr int kClearMasks = 3027;
constexpr int kXField = 4001, kYField = 4002, kRotationField = 4003;
} // namespace tools_id

// Which window a Tools dialog belongs to.
constexpr int kMainTools = 1, kZentraTools = 2, kViewerTools = 3;

// Multiplier of every step: 1, 3 or 5.
extern int32_t stepSize;

// A command of a Tools dialog. Lists report the text and position of their
// selected item.
struct ToolsCommand {
    int dialog = 0; // 1 to 3
    int id = 0;
    int code = 0; // notification code
    std::string itemText;
    int itemIndex = -1;
};

// Both do nothing while the engine is busy or before the views exist.
void toolsCommand(const ToolsCommand& command);
// A slider of any dialog: scroll code and thumb position as the platform reports them.
void toolsScroll(int id, int code, int position);

// Fields 4001 to 4003 of a dialog from the work area's part: its offsets and rotation.
void showPartValues(int dialog);
