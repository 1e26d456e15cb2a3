// What a layer's condition means at a step, through the core's table: the failure it reports,
// and for an open whether it is tried again in the next mode first.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config_file.h"

namespace solfara::testing {

inline void ExpectMeaning(platform::FileCondition condition, config::FileStep step,
                          std::optional<failures::FailureCode> failure, bool retried,
                          const std::string& what) {
  EXPECT_EQ(config::FileFailure(condition, step), failure)
      << what << " at " << static_cast<int>(step);
  if (step == config::FileStep::kOpen) {
    const bool tried_again =
        config::NextOpenMode(platform::AccessMode::kReadWrite, condition).has_value();
    EXPECT_EQ(tried_again, retried) << what;
  }
}

}  // namespace solfara::testing
