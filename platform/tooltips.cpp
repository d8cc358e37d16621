/*
 * Answers Qt's tooltip events for registered controls by asking the owning window for the text at
 * that moment, so it can change with the program's state. The owner is kept as a property on the
 * control, and one shared event filter serves all of them.
 */
#include "platform/tooltips.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

// "&Open" shows as "Open", "&&" as "&".
QString withoutAmpersands(const QString& text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        // Skips the ampersand and takes the next character as it is, which may itself be one. A
        // lone ampersand at the end is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        shown += text[i];
    }
    return shown;
}

class TooltipFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* control = static_cast<QWidget*>(watched);
        const QString text = tooltipFor(control);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, control);
        // Ends the event here, so the control's own tooltip handling does not run as well.
        return true;
    }
};

TooltipFilter* filter()
{
    // Never deleted, so it stays valid for controls destroyed late in the program's shutdown.
    static TooltipFilter* instance = new TooltipFilter;
    return instance;
}

} // namespace

void addTooltipTool(PlatformWindow* owner, QWidget* control)
{
    if (!owner || !control)
        return;
    control->setProperty("velmoraTooltipOwner", QVariant::fromValue(static_cast<QObject*>(owner)));
    control->installEventFilter(filter());
}

QString tooltipFor(QWidget* control)
{
    auto* owner = dynamic_cast<PlatformWindow*>(control ? control->property("velmoraTooltipOwner").value<QObject*>() : nullptr);
    if (!owner)
        return QString();
    TooltipRequest request;
    request.control = control;
    owner->notify(request);
    // The handler's text is read after notify returns, so it must point to storage that outlives
    // the handler.
    return request.text ? withoutAmpersands(QString::fromUtf8(request.text)) : QString();
}
