#include "platform/platform_init.h"

#include <QApplication>
#include <QFont>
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
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setStretch(QFont::SemiCondensed);
    QApplication::setFont(font);
    // A desktop theme may give some kinds of widgets fonts of their own.
    for (const char* kind : {"QWidget", "QLabel", "QAbstractButton", "QPushButton", "QCheckBox", "QRadioButton",
                             "QComboBox", "QAbstractItemView", "QListView", "QTreeView", "QHeaderView", "QLineEdit",
                             "QGroupBox", "QMenu", "QMenuBar", "QToolTip", "QMessageBox", "QTipLabel"})
        QApplication::setFont(font, kind);
}

void closePlatform()
{
    closeSoundPlayer();
}
