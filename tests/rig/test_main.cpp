// The test programs' main: every test runs in a fresh program context, so
// nothing a test leaves behind reaches the next one, in any order.
#include <gtest/gtest.h>

#include <memory>

#include "app/context.h"

namespace {

class FreshContext : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        ctx_ = std::make_unique<platform::ScopedContext<app::Context>>();
    }
    void OnTestEnd(const testing::TestInfo&) override { ctx_.reset(); }

private:
    std::unique_ptr<platform::ScopedContext<app::Context>> ctx_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshContext);
    return RUN_ALL_TESTS();
}
