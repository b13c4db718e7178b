#pragma once
// Menu letter U: the journal of articles in ufo.jnl. Four screens (the
// journal menu, the index of titles, the article question, the article)
// form a small state machine that ends in the main menu.
void Journal();
