#pragma once
// A modeless box built from a control table, some of whose labels are links:
// over them the cursor becomes the given hand, and a click opens their
// address. The close box destroys the box.

#include <QCursor>
#include <string>
#include <vector>

#include "platform/controls.h"

struct AddressLink {
    int id;
    std::string address; // "https://..." or "mailto:..."
};

PlatformWindow* showLinkBox(QWidget* owner, const WindowLayout& layout, const std::vector<ControlEntry>& table,
                            const std::vector<AddressLink>& links, const QCursor& hand);
