#pragma once
// The program's resources by kind and name. The build-time resource maker
// draws and synthesises each of them; the program looks them up by name
// without regard to case. Names are stored in lower case.

struct BitmapResource {
    const char* name;
    int width, height; // pixels
};

struct CursorResource {
    const char* name;
    int hotX, hotY; // pixels of a 32 x 32 cursor
};

struct SoundResource {
    const char* type;
    const char* name;
};

inline constexpr BitmapResource kBitmaps[] = {
    // Tools dialogs: moving, zooming, rotating, work areas.
    {"left", 20, 20}, {"right", 20, 20}, {"up", 20, 20}, {"down", 20, 20},
    {"dleft", 20, 20}, {"dright", 20, 20}, {"uleft", 20, 20}, {"uright", 20, 20},
    {"stop", 20, 20}, {"center", 20, 20}, {"fishk1", 20, 20}, {"fishk2", 20, 20}, {"fishk3", 20, 20},
    {"fish_360", 32, 20}, {"fish_rect", 32, 20}, {"fish_cmp", 32, 20}, {"size", 32, 20},
    {"tool1", 18, 96}, {"brit", 18, 16},
    {"tr_l", 24, 22}, {"tr_r", 24, 22}, {"tr_u", 24, 22}, {"tr_d", 24, 22},
    {"tr_c", 48, 20}, {"tr_a", 48, 20},
    {"pen_a", 20, 18}, {"pen_1", 20, 18}, {"pen_2", 20, 18}, {"pen_3", 20, 18},
    {"pen_e", 20, 18}, {"pen_c", 20, 18},
    // Main window toolbar.
    {"opent", 20, 20}, {"savet", 20, 20}, {"undot", 20, 20}, {"backt", 20, 20},
    {"sharpt", 20, 20}, {"propt", 20, 20}, {"logot", 20, 20}, {"helpt", 20, 20},
    // About box.
    {"patent", 150, 160},
};

inline constexpr CursorResource kCursors[] = {
    {"h_point", 9, 2}, {"h_point2", 9, 2}, {"edit", 2, 29}, {"edit1", 2, 29},
    {"edit2", 2, 29}, {"edit3", 2, 29}, {"clear", 6, 26},
};

inline constexpr const char* kIconName = "video";
inline constexpr int kIconSize = 32;
// Sizes of the icon installed into the desktop's icon theme.
inline constexpr int kThemeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The title picture of the splash screen (type "jpeg").
inline constexpr const char* kTitleName = "title";
inline constexpr int kTitleWidth = 320;
inline constexpr int kTitleHeight = 200;

inline constexpr SoundResource kSounds[] = {
    {"sound0", "ocean0"}, {"sound1", "ocean1"}, {"sound3", "auto"},    {"sound4", "name"},
    {"sound6", "ok"},     {"sound8", "cont"},   {"sound9", "load"},    {"sound10", "exit"},
    {"sound11", "mouse"}, {"sound12", "config"}, {"sound14", "tagain"}, {"sound15", "join"},
    {"sound16", "manual"}, {"sound17", "put"},
};
