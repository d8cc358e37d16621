#pragma once
// Menu command ids of the main window. Its toolbar buttons send the command of
// the matching menu item, so they carry its id, and the toolbar's tooltips
// (app/views) name them. The ids of its labels are in
// app/shell/main_window_labels.h.

namespace MenuId {

constexpr int openFisheyes = 402;
constexpr int info = 409;
constexpr int undo = 429;
constexpr int addLogo = 430;
constexpr int save = 410;
constexpr int exit = 404;
constexpr int portrait = 522;
constexpr int landscape = 523;
// The viewer sizes run from 509 (300 x 224) to 514 (640 x 480); the size
// index of the settings is the id minus 508.
constexpr int viewerSize300 = 509;
constexpr int viewerSize320 = 510;
constexpr int viewerSize360 = 511;
constexpr int viewerSize400 = 512;
constexpr int viewerSize480 = 513;
constexpr int viewerSize640 = 514;
constexpr int viewerSizeIndexBase = 508;
constexpr int compileAutomatic = 444;
constexpr int compileManual = 445;
constexpr int nadirix = 614;
constexpr int sharpen = 615;
constexpr int gaussian = 618;
constexpr int autoAlign = 619; // beyond the original menus: the automatic alignment of the set
constexpr int options = 594;
constexpr int tooltipHelp = 478;
constexpr int seamLines = 3020;
constexpr int loadUserSettings = 616;
constexpr int saveUserSettings = 617;
constexpr int soundOff = 487;
constexpr int contents = 405;
constexpr int equipmentDocs = 406;
constexpr int quickStart = 407;
constexpr int makerWebsite = 479;
constexpr int about = 442;

} // namespace MenuId
