#include "platform/platform_init.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <clocale>

#include "platform/sound_player.h"

namespace {

// Fusion with the narrow drop-down arrow of the layouts' small lists, so that
// a list 24 dialog units wide still shows its item.
class DialogStyle : public QProxyStyle {
public:
    DialogStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        if (control != CC_ComboBox || (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect frame = option->rect;
        const int arrow = 11;
        if (part == SC_ComboBoxArrow)
            return visualRect(option->direction, frame, QRect(frame.right() - arrow, frame.top(), arrow, frame.height()));
        return visualRect(option->direction, frame,
                          QRect(frame.left() + 2, frame.top() + 1, frame.width() - arrow - 3, frame.height() - 2));
    }
};

QFont pinnedFont()
{
    QFont font("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setStretch(QFont::SemiCondensed);
    return font;
}

void pinLook()
{
    const QPalette palette = QApplication::style()->standardPalette();
    if (QApplication::palette() != palette)
        QApplication::setPalette(palette);
    const QFont font = pinnedFont();
    if (QApplication::font() != font)
        QApplication::setFont(font);
    // A desktop theme may give some kinds of widgets fonts of their own.
    for (const char* kind : {"QWidget", "QLabel", "QAbstractButton", "QPushButton", "QCheckBox", "QRadioButton",
                             "QComboBox", "QAbstractItemView", "QListView", "QTreeView", "QHeaderView", "QLineEdit",
                             "QGroupBox", "QMenu", "QMenuBar", "QToolTip", "QMessageBox", "QTipLabel"})
        if (QApplication::font(kind) != font)
            QApplication::setFont(font, kind);
}

class LookKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == qApp && (type == QEvent::ApplicationFontChange || type == QEvent::ApplicationPaletteChange))
            pinLook();
        return false;
    }
};

} // namespace

void initPlatform()
{
    Q_INIT_RESOURCE(velmora);
    // Qt takes the user's locale; the program's number texts ("0.000", ".40")
    // are written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(new DialogStyle);
    // The layouts and their fixed colours were drawn for one light palette and
    // one small font: both are kept whatever the desktop sets, so that a dark
    // theme does not put light texts on the light backgrounds and a larger
    // desktop font or screen resolution does not cut the texts off. The size
    // is in pixels (8 points at 96 dpi), which a scale factor still scales.
    pinLook();
    // A desktop theme applies its palette and fonts once the program runs,
    // and again when the desktop changes them: the pinned ones come back.
    qApp->installEventFilter(new LookKeeper(qApp));
}

void closePlatform()
{
    closeSoundPlayer();
}
