#pragma once
// What one run of the exchanger carries from step to step: the configuration
// and the message number.
#include <cstdint>

#include "exchanger/mail_config.h"

struct ExchangerRun {
  ExchangerConfig config;
  int16_t messageNumber = 0;
};

extern ExchangerRun Exchange;

void ResetExchange();
