#include <gtest/gtest.h>

#include "lx/XML.h"

TEST(XMLSmoke, ParsesAndPrints) {
    lx::XMLDocument doc;
    ASSERT_TRUE(doc.Parse("<A><B>7</B></A>"));
    int32_t v = 0;
    EXPECT_FALSE(doc.RootElement().GetChild("B").GetInt(v).IsNull());
    EXPECT_EQ(v, 7);
}
