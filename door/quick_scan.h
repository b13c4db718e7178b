#pragma once
// Menu letter C: the whole database, one line per record, sixteen to a page.
void QuickScan();
