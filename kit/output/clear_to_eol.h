#pragma once
// Clearing the rest of a row on both screens.

void ClearToEol(int row, int column, int background);
