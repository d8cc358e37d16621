/*
 * Turns a table of ControlEntry records into Qt widgets and gives the rest of the program access
 * to them by id. buildControls runs through the table in order; makeControl creates each widget,
 * connects its signals to the window's command or scroll and places it, and addControl registers
 * it. The other functions look a widget up with control and act on it by its Qt class, so a
 * missing window or widget, or one of another class, is quietly passed over. Changes made through
 * them send no notification to the window.
 */
#include "platform/controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>

#include "platform/dialog_units.h"
#include "platform/resources.h"

namespace {

QStringList itemsOf(const char* text)
{
    // An empty text must give no items, where split would give one empty item.
    return text && *text ? QString::fromUtf8(text).split('|') : QStringList();
}

QString labelText(const std::string& text)
{
    QString result = QString::fromStdString(text);
    // A line end of \r\n becomes the \n that QLabel breaks at.
    result.remove('\r');
    return result;
}

QString hexColour(Colour colour)
{
    return QColor::fromRgb(colour).name();
}

// For most widgets kNoColour leaves that colour as it is, since the change starts from their
// current palette. A group box's style sheet is replaced whole, so a call for one must name both
// colours to keep both.
void applyColours(QWidget* widget, Colour text, Colour background)
{
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        // The box stays transparent; only its title gets the background.
        QString sheet;
        if (text != kNoColour)
            sheet += "QGroupBox { color: " + hexColour(text) + "; }";
        if (background != kNoColour)
            sheet += "QGroupBox::title { background-color: " + hexColour(background) + "; }";
        group->setStyleSheet(sheet);
        return;
    }
    QPalette palette = widget->palette();
    // The box of a check box or an option button keeps the palette's colours:
    // in the colours of its text a black box on black would not show.
    const bool hasBox = qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
    if (text != kNoColour) {
        const QColor colour = QColor::fromRgb(text);
        // Widget classes take their text colour from different roles: labels from WindowText,
        // fields and lists from Text, buttons from ButtonText.
        palette.setColor(QPalette::WindowText, colour);
        if (!hasBox) {
            palette.setColor(QPalette::Text, colour);
            palette.setColor(QPalette::ButtonText, colour);
        }
    }
    if (background != kNoColour) {
        const QColor colour = QColor::fromRgb(background);
        palette.setColor(QPalette::Window, colour);
        if (!hasBox) {
            palette.setColor(QPalette::Base, colour);
            palette.setColor(QPalette::Button, colour);
        }
        // Without this a label would not paint its background colour.
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

// A text wider than its label is drawn narrower and then smaller, down to
// what stays readable, rather than cut off at both ends.
void fitLabelText(QLabel* label)
{
    constexpr int kNarrowest = QFont::Condensed, kSmallestPixels = 8, kPadding = 2;
    // The first font is kept on the label, and each call starts from it rather than from an
    // already shrunken one, so a shorter text gets its full size back.
    if (!label->property("velmoraFitted").isValid())
        label->setProperty("velmoraFitted", label->font());
    QFont font = label->property("velmoraFitted").value<QFont>();
    const QString text = label->text();
    const int room = label->contentsRect().width() - 2 * label->margin() - kPadding;
    // font is captured by reference, so each call measures the font as last changed.
    auto fits = [&] { return QFontMetrics(font).horizontalAdvance(text) <= room; };
    // Texts of several lines and labels without room keep the original font.
    if (!text.isEmpty() && !text.contains('\n') && room > 0) {
        while (!fits() && font.stretch() > kNarrowest)
            font.setStretch(std::max<int>(kNarrowest, font.stretch() - 6));
        // Works on fonts sized in pixels; for one sized in points pixelSize() is -1 and the loop
        // ends at once.
        while (!fits() && font.pixelSize() > kSmallestPixels)
            font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
}

QLabel* makeLabel(const ControlEntry& layout, QWidget* parent)
{
    auto* label = new QLabel(labelText(layout.text ? layout.text : ""), parent);
    Qt::Alignment alignment = (layout.style & csCentred) ? Qt::AlignHCenter : Qt::AlignLeft;
    alignment |= label->text().contains('\n') ? Qt::AlignTop : Qt::AlignVCenter;
    label->setAlignment(alignment);
    // The first matching style wins, so csModalFrame overrides the other two, while csBordered
    // with csSunken gives a sunken box.
    if (layout.style & csModalFrame) {
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        label->setLineWidth(2);
    } else if (layout.style & csBordered) {
        label->setFrameStyle(QFrame::Box | ((layout.style & csSunken) ? QFrame::Sunken : QFrame::Plain));
    } else if (layout.style & csSunken) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    return label;
}

void notifyButton(PlatformWindow* window, QAbstractButton* button, int id)
{
    // clicked comes from the user's click and not from setChecked, so checkControl sends no
    // command. With window as context, the connection ends when the window is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, window, [window, id] { window->command(id, kClicked); });
}

// The layout's height covers the closed field and the open list: 200 pixels less a field of 24, at
// 16 a row, leave 11 rows. At least one is returned, also when the height is too small.
int dropDownRows(int dialogHeight, QComboBox* list)
{
    const int itemHeight = std::max(1, list->fontMetrics().height() + 2);
    return std::max(1, (dialogY(dialogHeight) - list->sizeHint().height()) / itemHeight);
}

// Trackbar notifications: page and line steps arrive after the thumb has moved,
// dragging sends the tracking code, and the release sends the thumb position.
void notifyTrackbar(PlatformWindow* window, QSlider* slider, int id)
{
    // actionTriggered comes before the slider has taken its new value, so the handler only picks
    // the code, and the zero timer reads value() once control is back in the event loop.
    QObject::connect(slider, &QAbstractSlider::actionTriggered, window, [window, slider, id](int action) {
        int code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = kLineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = kLineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = kPageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = kPageDown; break;
        case QAbstractSlider::SliderToMinimum: code = kTop; break;
        case QAbstractSlider::SliderToMaximum: code = kBottom; break;
        default: return;
        }
        QTimer::singleShot(0, window, [window, slider, id, code] {
            window->scroll(id, code, slider->value());
            window->scroll(id, kEndTrack, slider->value());
        });
    });
    QObject::connect(slider, &QAbstractSlider::sliderMoved, window,
                     [window, id](int position) { window->scroll(id, kThumbTrack, position); });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, window, [window, slider, id] {
        // The release ends with kEndTrack, as the steps above do, so the window sees the end of
        // each change.
        window->scroll(id, kThumbPosition, slider->sliderPosition());
        window->scroll(id, kEndTrack, slider->sliderPosition());
    });
}

// optionGroup is shared by the calls for one table: it holds the group that the next option button
// joins. Option buttons must therefore follow the one that opens their group.
QWidget* makeControl(PlatformWindow* window, const ControlEntry& layout, QButtonGroup*& optionGroup)
{
    QWidget* parent = window->client();
    const int id = layout.id;
    const QString text = QString::fromUtf8(layout.text ? layout.text : "");
    QWidget* widget = nullptr;
    QRect place = dialogRect(layout.x, layout.y, layout.w, layout.h);
    switch (layout.kind) {
    case ControlKind::label: {
        widget = makeLabel(layout, parent);
        if (layout.style & csNotify) {
            // The event filter lets the window see the label's mouse events, for which QLabel has
            // no click signal.
            widget->setProperty("velmoraNotify", true);
            widget->installEventFilter(window);
        }
        break;
    }
    case ControlKind::pushButton: {
        auto* button = new QPushButton(text, parent);
        notifyButton(window, button, id);
        widget = button;
        break;
    }
    case ControlKind::bitmapButton: {
        auto* button = new QPushButton(parent);
        const QPixmap bitmap = resourceBitmap(layout.text);
        button->setIcon(bitmap);
        button->setIconSize(bitmap.deviceIndependentSize().toSize());
        button->setFlat(layout.style & csFlat);
        notifyButton(window, button, id);
        widget = button;
        break;
    }
    case ControlKind::checkBox: {
        auto* box = new QCheckBox(text, parent);
        notifyButton(window, box, id);
        widget = box;
        break;
    }
    case ControlKind::optionButton: {
        auto* option = new QRadioButton(text, parent);
        // All controls have the same parent, so auto-exclusion would tie the dialog's option
        // buttons together; the QButtonGroup decides instead.
        option->setAutoExclusive(false);
        // Buttons A with csGroup, B, C with csGroup, D make the groups A, B and C, D; other
        // controls between them change nothing.
        if (!optionGroup || (layout.style & csGroup)) {
            optionGroup = new QButtonGroup(parent);
            optionGroup->setExclusive(true);
        }
        optionGroup->addButton(option);
        notifyButton(window, option, id);
        widget = option;
        break;
    }
    case ControlKind::groupBox:
        widget = new QGroupBox(text, parent);
        break;
    case ControlKind::etchedFrame: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        widget = frame;
        break;
    }
    case ControlKind::dropDownList: {
        auto* list = new QComboBox(parent);
        list->addItems(itemsOf(layout.text));
        // Adding items selects the first one; the list starts with none, and velmoraLastIndex
        // agrees.
        list->setCurrentIndex(-1);
        list->setProperty("velmoraLastIndex", -1);
        list->setMaxVisibleItems(dropDownRows(layout.h, list));
        // The choice is reported as accepted first, then as a change of selection.
        QObject::connect(list, QOverload<int>::of(&QComboBox::activated), window, [window, list, id](int index) {
            window->command(id, kSelectionAccepted);
            if (index != list->property("velmoraLastIndex").toInt()) {
                // Stored before the command, since a handler may call selectItem, which sets the
                // same property.
                list->setProperty("velmoraLastIndex", index);
                window->command(id, kSelectionChange);
            }
        });
        place.setHeight(list->sizeHint().height());
        widget = list;
        break;
    }
    case ControlKind::listBox: {
        auto* list = new QListWidget(parent);
        list->addItems(itemsOf(layout.text));
        QObject::connect(list, &QListWidget::currentRowChanged, window,
                         [window, id](int) { window->command(id, kSelectionChange); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, window,
                         [window, id](QListWidgetItem*) { window->command(id, kListDoubleClick); });
        widget = list;
        break;
    }
    case ControlKind::editField: {
        auto* edit = new QLineEdit(text, parent);
        // textEdited leaves out setText, so setControlText sends no kEditChange.
        QObject::connect(edit, &QLineEdit::textEdited, window, [window, id] { window->command(id, kEditChange); });
        widget = edit;
        break;
    }
    case ControlKind::trackbar: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(0, 255);
        slider->setPageStep(1);
        slider->setSingleStep(1);
        slider->setValue(127);
        notifyTrackbar(window, slider, id);
        widget = slider;
        break;
    }
    case ControlKind::staticBitmap:
    case ControlKind::icon: {
        auto* picture = new QLabel(parent);
        const QPixmap pixmap = layout.kind == ControlKind::icon ? resourceIcon(layout.text).pixmap(32, 32)
                                                              : resourceBitmap(layout.text);
        picture->setPixmap(pixmap);
        // The picture's own size replaces the layout's; 64 pixels at a device pixel ratio of 2
        // take 32.
        place.setSize(pixmap.deviceIndependentSize().toSize());
        widget = picture;
        break;
    }
    case ControlKind::pane:
        widget = new QWidget(parent);
        widget->setProperty("velmoraPane", true);
        widget->installEventFilter(window);
        break;
    }
    widget->setProperty("velmoraId", id);
    widget->setGeometry(place);
    // Needs the width set just above.
    if (layout.kind == ControlKind::label)
        fitLabelText(static_cast<QLabel*>(widget));
    if (layout.style & csDisabled)
        widget->setEnabled(false);
    if (layout.textColour != kNoColour || layout.backColour != kNoColour)
        applyColours(widget, layout.textColour, layout.backColour);
    return widget;
}

} // namespace

void buildControls(PlatformWindow* window, const std::vector<ControlEntry>& table)
{
    QButtonGroup* optionGroup = nullptr;
    for (const ControlEntry& layout : table) {
        QWidget* widget = makeControl(window, layout, optionGroup);
        window->addControl(layout.id, widget);
        // A child added to a window already on screen stays hidden until shown.
        widget->show();
    }
}

// Drop-down lists and list boxes have no text to set and are left alone, although controlText
// reads their current item.
void setControlText(PlatformWindow* window, int id, const std::string& text)
{
    QWidget* widget = window ? window->control(id) : nullptr;
    const QString value = labelText(text);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
        if (label->pixmap().isNull())
            fitLabelText(label);
    }
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(value);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(value);
}

// A list gives its chosen item's text; no choice, like an unknown control, gives an empty string.
std::string controlText(PlatformWindow* window, int id)
{
    QWidget* widget = window ? window->control(id) : nullptr;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        text = group->title();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        text = edit->text();
    else if (auto* list = qobject_cast<QComboBox*>(widget))
        text = list->currentText();
    else if (auto* box = qobject_cast<QListWidget*>(widget))
        text = box->currentItem() ? box->currentItem()->text() : QString();
    return text.toStdString();
}

void enableControl(PlatformWindow* window, int id, bool enabled)
{
    if (QWidget* widget = window ? window->control(id) : nullptr)
        widget->setEnabled(enabled);
}

bool controlEnabled(PlatformWindow* window, int id)
{
    QWidget* widget = window ? window->control(id) : nullptr;
    // A widget whose parent is disabled counts as disabled too.
    return widget && widget->isEnabled();
}

void checkControl(PlatformWindow* window, int id, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(window ? window->control(id) : nullptr)) {
        // A push button ignores setChecked until it is checkable.
        button->setCheckable(true);
        // In an exclusive group the checked option cannot be cleared, only replaced by checking
        // another.
        button->setChecked(checked);
    }
}

bool controlChecked(PlatformWindow* window, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(window ? window->control(id) : nullptr);
    return button && button->isChecked();
}

void setListItems(PlatformWindow* window, int id, const std::vector<std::string>& items)
{
    if (auto* box = qobject_cast<QListWidget*>(window ? window->control(id) : nullptr)) {
        // Clearing and filling could change the current row and so send kSelectionChange.
        const QSignalBlocker quiet(box);
        box->clear();
        for (const std::string& item : items)
            box->addItem(QString::fromStdString(item));
        box->setCurrentRow(-1);
    }
}

// Selecting from the program sends no notification, as with the user's choice it would.
void selectItem(PlatformWindow* window, int id, int index)
{
    QWidget* widget = window ? window->control(id) : nullptr;
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        const int chosen = index >= 0 && index < list->count() ? index : -1;
        list->setCurrentIndex(chosen);
        // Keeps the record in step, so that the user picking this same item is not reported as a
        // change. activated is not emitted for a choice made by the program, hence no blocker
        // here.
        list->setProperty("velmoraLastIndex", chosen);
    } else if (auto* box = qobject_cast<QListWidget*>(widget)) {
        // currentRowChanged fires for changes by the program too, so it is blocked.
        const QSignalBlocker quiet(box);
        box->setCurrentRow(index >= 0 && index < box->count() ? index : -1);
    }
}

int selectedItem(PlatformWindow* window, int id)
{
    QWidget* widget = window ? window->control(id) : nullptr;
    if (auto* list = qobject_cast<QComboBox*>(widget))
        return list->currentIndex();
    if (auto* box = qobject_cast<QListWidget*>(widget))
        return box->currentRow();
    return -1;
}

void setSliderPosition(PlatformWindow* window, int id, int position)
{
    if (auto* slider = qobject_cast<QSlider*>(window ? window->control(id) : nullptr)) {
        const QSignalBlocker quiet(slider);
        // setValue limits the position to the range: with 0 to 255 from makeControl, 300 becomes
        // 255.
        slider->setValue(position);
    }
}

int sliderPosition(PlatformWindow* window, int id)
{
    auto* slider = qobject_cast<QSlider*>(window ? window->control(id) : nullptr);
    // 0 also stands for a control that is no slider.
    return slider ? slider->value() : 0;
}

void setControlColours(PlatformWindow* window, int id, Colour text, Colour background)
{
    if (QWidget* widget = window ? window->control(id) : nullptr) {
        applyColours(widget, text, background);
        widget->update();
    }
}

// The size is in dialog units, as in the layout table. The position stays, and a label's text is
// not fitted again.
void resizeControl(PlatformWindow* window, int id, int w, int h)
{
    if (QWidget* widget = window ? window->control(id) : nullptr)
        widget->resize(dialogSize(w, h));
}
