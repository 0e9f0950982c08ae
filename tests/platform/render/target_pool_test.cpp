// A process that leaves without App::shutdown destroys its statics in an order nobody chose: whatever
// still releases or asks for a temporary target from a static destructor must find the pool intact.
#include "platform/render/RenderTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

struct LateUser {
    std::shared_ptr<RenderTarget> held;
    ~LateUser() {
        RenderTarget::releaseTemporary(held);
        RenderTarget::collectTemporaries(0);
        auto again = RenderTarget::getTemporary(8, 8);
        RenderTarget::releaseTemporary(again);
    }
};

TEST(RenderTargetPoolTest, TemporariesStayUsableFromStaticsDestroyedAfterThePool) {
    EXPECT_EXIT(
        {
            // Made before the pool's first use, so under plain static order it is destroyed after the pool.
            static LateUser user;
            user.held = RenderTarget::getTemporary(16, 16);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
