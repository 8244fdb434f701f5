#include "platform/base/cast_by_type.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace zentra {
namespace {

struct Shape {
    virtual ~Shape() = default;
};
struct Box : Shape {};
struct Crate : Box {};
struct Ball : Shape {};
template <int N>
struct Numbered : Box {};

// The kept answers give what dynamic_cast gives, whichever type is asked first and however
// often: a kept "no" for one type must not turn another type's "yes" into a "no", nor the
// reverse.
TEST(CastByType, GivesWhatDynamicCastGivesForEveryTypeInAnyOrder)
{
    const std::unique_ptr<Shape> shapes[] = {std::make_unique<Ball>(), std::make_unique<Box>(),
                                             std::make_unique<Crate>(), std::make_unique<Shape>()};
    for (int round = 0; round < 3; ++round)
        for (const auto& shape : shapes) {
            EXPECT_EQ(CastByType<Box>(shape.get()), dynamic_cast<Box*>(shape.get()));
            EXPECT_EQ(CastByType<Crate>(shape.get()), dynamic_cast<Crate*>(shape.get()));
            EXPECT_EQ(CastByType<Ball>(shape.get()), dynamic_cast<Ball*>(shape.get()));
        }
    Box* crateAsBox = dynamic_cast<Box*>(shapes[2].get());
    EXPECT_EQ(CastByType<Crate>(crateAsBox), dynamic_cast<Crate*>(crateAsBox));
    EXPECT_EQ(CastByType<Box>(static_cast<Shape*>(nullptr)), nullptr);
}

// More types than are kept: those past the room are still answered right.
template <int... N>
std::vector<std::unique_ptr<Shape>> numberedShapes(std::integer_sequence<int, N...>)
{
    std::vector<std::unique_ptr<Shape>> made;
    (made.push_back(std::make_unique<Numbered<N>>()), ...);
    return made;
}

TEST(CastByType, TypesPastTheKeptOnesAreStillAnsweredRight)
{
    const auto shapes = numberedShapes(std::make_integer_sequence<int, kCastTypesKept + 8>());
    Ball ball;
    for (int round = 0; round < 2; ++round) {
        for (const auto& shape : shapes) {
            EXPECT_NE(CastByType<Box>(shape.get()), nullptr);
            EXPECT_EQ(CastByType<Box>(shape.get()), dynamic_cast<Box*>(shape.get()));
            EXPECT_EQ(CastByType<Crate>(shape.get()), nullptr);
        }
        EXPECT_EQ(CastByType<Box>(static_cast<Shape*>(&ball)), nullptr);
    }
}

}  // namespace
}  // namespace zentra
