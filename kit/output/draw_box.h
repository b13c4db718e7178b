/*
 * Declares one call that draws a frame with optional title, fill and shadow.
 */
#pragma once
// Framed boxes on both screens.
#include <string_view>

void DrawBox(int top, int left, int bottom, int right, int style, int frameFg, int frameBg,
             int fillFg, int fillBg, int fillChar, int shadowBg, std::string_view title,
             int titleFg, int titleBg);
