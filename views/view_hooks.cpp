/*
 * Defines the single shared hook table; every hook starts empty.
 */
#include "views/view_hooks.h"

ViewHooks viewHooks;
