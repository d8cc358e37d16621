#pragma once
// Set-up of the platform layer for a desktop program: style, the small dialog
// font, the resources, the number format and the sound player.

void initPlatform();
void closePlatform();
