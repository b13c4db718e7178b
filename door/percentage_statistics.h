#pragma once
// Menu letter E: how many records hold the caller's word, and what
// percentage of the database that is.
void PercentageStatistics();
