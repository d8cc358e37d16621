/*
 * Registers each owner's controls as tooltip tools and answers the later requests for their texts.
 * The create functions and the text handlers differ only in the TooltipOwner they pass on, to
 * registerAll and answer. Both walk tooltipControls, so what is registered and what can be
 * answered stay in step.
 */
#include "app/views/tooltips.h"

#include <cstring>

#include "platform/tooltips.h"
#include "app/views/tooltip_texts.h"

namespace {

// The one buffer the three handlers hand their texts out of.
constexpr size_t kTextBufferSize = 80;
// Shared by all owners: each answered request overwrites the previous text, so request.text holds
// its content only until the next one.
char textBuffer[kTextBufferSize];

void registerAll(PlatformWindow* owner, TooltipOwner kind)
{
    for (int id : tooltipControls(kind))
        registerTooltipTool(owner, id);
}

void answer(TooltipRequest& request, PlatformWindow* owner, TooltipOwner kind)
{
    if (!tooltipsEnabled || request.code != kNeedText)
        return;
    std::string text;
    // The request names a control, not an id, so the ids are tried in turn. The null test keeps an
    // absent control from matching a null request.control.
    for (int id : tooltipControls(kind))
        if (owner->control(id) && owner->control(id) == request.control)
            text = tooltipText(kind, id);
    // Keeps one byte for the terminator: a text of 100 bytes is cut to 79, with the zero at index
    // 79.
    const size_t length = std::min(text.size(), kTextBufferSize - 1);
    std::memcpy(textBuffer, text.data(), length);
    textBuffer[length] = 0;
    request.text = textBuffer;
}

} // namespace

void registerTooltipTool(PlatformWindow* owner, int controlId)
{
    addTooltipTool(owner, owner->control(controlId));
}

void createToolsTooltips(PlatformWindow* toolsDialog)
{
    registerAll(toolsDialog, TooltipOwner::tools);
}

void createMainTooltips(PlatformWindow* mainWindow)
{
    registerAll(mainWindow, TooltipOwner::main);
}

void createPositioningTooltips(PlatformWindow* positioningDialog)
{
    registerAll(positioningDialog, TooltipOwner::positioning);
}

void toolsTooltipText(TooltipRequest& request, PlatformWindow* owner)
{
    answer(request, owner, TooltipOwner::tools);
}

void mainTooltipText(TooltipRequest& request, PlatformWindow* owner)
{
    answer(request, owner, TooltipOwner::main);
}

void positioningTooltipText(TooltipRequest& request, PlatformWindow* owner)
{
    answer(request, owner, TooltipOwner::positioning);
}
