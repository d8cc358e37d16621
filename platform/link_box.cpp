/*
 * Builds a dialog window whose labels listed as links show the hand and open their address when
 * their command arrives.
 */
#include "platform/link_box.h"

#include "platform/shell_services.h"

PlatformWindow* showLinkBox(QWidget* owner, const WindowLayout& layout, const std::vector<ControlEntry>& table,
                            const std::vector<AddressLink>& links, const QCursor& hand)
{
    WindowLayout boxLayout = layout;
    boxLayout.dialog = true;
    auto* box = new PlatformWindow(owner, boxLayout);
    box->setAttribute(Qt::WA_DeleteOnClose);
    buildControls(box, table);
    for (const AddressLink& link : links)
        if (QWidget* label = box->control(link.id))
            label->setCursor(hand);
    // The handler keeps its own copy of the links, because the box is modeless and outlives this
    // call.
    box->onCommand = [links](int id, int) {
        for (const AddressLink& link : links)
            if (link.id == id)
                shellOpenAddress(link.address);
    };
    box->show();
    return box;
}
