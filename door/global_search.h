#pragma once
// Menu letter D: every record whose date, shape, classification or state
// holds the caller's word, one at a time.
void GlobalSearch();
