// The check of a dispatched entry's table, shared by the test helpers of
// several families.
#ifndef DISPATCH_TABLE_H
#define DISPATCH_TABLE_H

#include <string>

#include "kzrtest.h"

namespace dispatchtest {

// Checks the six slots of a dispatched entry: slots 0 and 1 j2, 2 and 3 the
// given SSSE3-tier builds, 4 j6, 5 j7.
inline void ExpectTable(const char* name, const char* slot2, const char* slot3) {
    void** table = static_cast<void**>(kzrtest::Symbol(std::string(name) + "_arraddr"));
    ASSERT_NE(nullptr, table) << name;
    const char* slots[6] = {"j2", "j2", slot2, slot3, "j6", "j7"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kzrtest::Symbol(std::string(slots[i]) + "_" + name), table[i]) << name << " slot " << i;
}

}  // namespace dispatchtest

#endif  // DISPATCH_TABLE_H
