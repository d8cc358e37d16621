#include <gtest/gtest.h>

#include "acquisition/set_naming.h"

TEST(SetNaming, MembersFollowTheNumberOfTheFirst)
{
    struct Case {
        const char* first;
        const char* second;
        const char* third;
    };
    const Case cases[] = {
        {"dscn0041.jpg", "dscn0042.jpg", "dscn0043.jpg"},
        {"img9999.jpg", "img10000.jpg", "img10001.jpg"},
        {"/photos/set 2/pano0998.tif", "/photos/set 2/pano0999.tif", "/photos/set 2/pano1000.tif"},
        {"/a/b0007.JPG", "/a/b0008.JPG", "/a/b0009.JPG"},
        {"shot12ab.jpg", "shot0013.jpg", "shot0014.jpg"}, // the number the four characters begin with
        {"set1_1.jpg", "se0001.jpg", "se0002.jpg"},       // no leading digit: 0
        {"a1.jpg", "0001.jpg", "0002.jpg"},               // shorter than the rule expects
        {"", "0001", "0002"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setMemberPath(c.first, 1), c.second) << c.first;
        EXPECT_EQ(setMemberPath(c.first, 2), c.third) << c.first;
    }
}

// Sets of other sizes: the four-digit rule where it fits, else the running
// number that ends the name, of any length; three shots never change.
TEST(SetNaming, SetsOfOtherSizesFollowTheRunningNumberAtTheEnd)
{
    struct Case {
        const char* first;
        int shots;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {"/real/set1_1.jpg", 4, {"/real/set1_1.jpg", "/real/set1_2.jpg", "/real/set1_3.jpg", "/real/set1_4.jpg"}},
        {"set1_1.jpg", 3, {"set1_1.jpg", "se0001.jpg", "se0002.jpg"}},
        {"dscn0041.jpg", 4, {"dscn0041.jpg", "dscn0042.jpg", "dscn0043.jpg", "dscn0044.jpg"}},
        {"img9999.jpg", 2, {"img9999.jpg", "img10000.jpg"}},
        {"shot12ab.jpg", 2, {"shot12ab.jpg", "shot0013.jpg"}}, // no digit ends the name: the four-digit rule
        {"pano_08.tif", 4, {"pano_08.tif", "pano_09.tif", "pano_10.tif", "pano_11.tif"}},
        {"v.1/p7.jpeg", 3 + 3, {"v.1/p7.jpeg", "v.1/p8.jpeg", "v.1/p9.jpeg", "v.1/p10.jpeg", "v.1/p11.jpeg",
                                "v.1/p12.jpeg"}},
        {"a99.jpg", 2, {"a99.jpg", "a100.jpg"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setMemberPaths(c.first, c.shots), c.members) << c.first;
}

TEST(SetNaming, ListShowsQualifyingPicturesLowerCased)
{
    const std::vector<std::string> folder = {"dscn0043.jpg", "dscn0041.jpg", "notes.txt", "pic1.jpg",
                                             "DSCN0042.JPG", "scan00017.tif", "scan0001x.tif", "photo.tiff",
                                             "long1.name.jpg", "abcd.9.jpg"};
    EXPECT_EQ(setListItems(folder, true),
              (std::vector<std::string>{"dscn0041.jpg", "dscn0042.jpg", "dscn0043.jpg", "long1.name.jpg",
                                        "scan00017.tif"}));
    // Without the name rule (the logo list) every picture name is listed.
    EXPECT_EQ(setListItems(folder, false),
              (std::vector<std::string>{"abcd.9.jpg", "dscn0041.jpg", "dscn0042.jpg", "dscn0043.jpg",
                                        "long1.name.jpg", "pic1.jpg", "scan00017.tif", "scan0001x.tif"}));

    struct Case {
        const char* name;
        bool qualifies;
    };
    const Case names[] = {{"dscn0041.jpg", true}, {"pic1.jpg", false}, {"pic12.jpg", true},
                          {"picture.jpg", false}, {"abcd5", true},     {".jpg", false}};
    for (const Case& c : names)
        EXPECT_EQ(qualifiesAsSetMember(c.name), c.qualifies) << c.name;
}

// Sets are grouped as batch and the set dialog group them: in name order,
// each name with both followers, no picture in two sets.
TEST(SetGrouping, EveryMemberFindsTheFirstPictureOfItsSet)
{
    const std::vector<std::string> names = {"a0001.jpg", "a0002.jpg", "a0003.jpg", "a0004.jpg", "a0005.jpg",
                                            "a0006.jpg", "a0007.jpg", "a0009.jpg", "b0001.jpg"};
    const SetsOfFolder sets = groupIntoSets(names);
    EXPECT_EQ(sets.firstMembers, (std::vector<std::string>{"a0001.jpg", "a0004.jpg"}));
    EXPECT_EQ(sets.unmatched, (std::vector<std::string>{"a0007.jpg", "a0009.jpg", "b0001.jpg"}));
    const struct {
        const char* name;
        const char* first;
    } cases[] = {
        {"a0001.jpg", "a0001.jpg"}, {"a0002.jpg", "a0001.jpg"}, {"a0003.jpg", "a0001.jpg"},
        {"a0005.jpg", "a0004.jpg"}, {"a0006.jpg", "a0004.jpg"}, {"a0007.jpg", "a0007.jpg"},
        {"c0001.jpg", "c0001.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setStartFor(c.name, names), c.first) << c.name;
}
