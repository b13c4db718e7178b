#pragma once
// Clearing both screens' text window.

void ClearScreen(int background);
