// The protocol table as scripts and host mode use it: every protocol found
// by its name, whatever the case, and runnable both ways.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "xfer/protocols.h"

TEST(Protocols, EachIsFoundByItsNameInAnyCaseAndHasItsEntryPoints) {
    std::set<XferProtocolId> ids;
    for (const XferProtocol& p : xfer_protocols()) {
        SCOPED_TRACE(p.name);
        // The insert reports false when the id is already in the set, so a second row with the
        // same id fails here.
        EXPECT_TRUE(ids.insert(p.id).second) << "one row an id";
        // Addresses are compared, so the lookup must hand back the table's own row and not a copy;
        // the loop variable is a reference for the same reason.
        EXPECT_EQ(&xfer_protocol(p.id), &p);
        std::string upper = p.name, lower = p.name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(xfer_protocol_named(upper), &p);
        EXPECT_EQ(xfer_protocol_named(lower), &p);
        EXPECT_TRUE(p.send && p.receive && p.menu_send && p.menu_receive && p.shown);
    }
}

TEST(Protocols, ANameIsMatchedWhole) {
    // These are near misses: a longer name, a prefix of "Xmodem CRC", a trailing space, an empty
    // name and a cut-off "Ymodem-G". A prefix search or a trim would let some of them through.
    for (const char* name : {"Kermit2", "Xmodem C", "Xmodem CRC ", "", "Ymodem-"})
        EXPECT_EQ(xfer_protocol_named(name), nullptr) << name;
    EXPECT_EQ(xfer_protocol_named("xmodem")->id, XferProtocolId::Xmodem);
    EXPECT_EQ(xfer_protocol_named("ymodem-g")->id, XferProtocolId::YmodemG);
}
