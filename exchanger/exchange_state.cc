/*
 * Holds the state one run shares, and resets it whole.
 */
#include "exchanger/exchange_state.h"

ExchangerRun Exchange;

void ResetExchange() { Exchange = ExchangerRun{}; }
