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
    // A small sans-serif font, narrowed so that the texts fit the layouts' boxes.
    QFont font("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    font.setStretch(QFont::SemiCondensed);
    QApplication::setFont(font);
}

void closePlatform()
{
    closeSoundPlayer();
}
