#pragma once
// The help texts of the tooltips: one table per owner (the Tools dialogs, the
// main window's toolbar, the fisheye positioning dialog). The texts are handed
// out on request so that menu command MenuId::tooltipHelp can silence them all at once.

#include <string>
#include <vector>

enum class TooltipOwner { tools, main, positioning };

// Check mark of menu command MenuId::tooltipHelp "&Enable tooltip help".
extern bool tooltipsEnabled;

// The controls registered with an owner's tooltip control, in registration order.
const std::vector<int>& tooltipControls(TooltipOwner owner);

// The text for a control of that owner; "" for a control the owner does not explain.
std::string tooltipText(TooltipOwner owner, int controlId);
