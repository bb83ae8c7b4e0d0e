/*
 * Pins down how colour texts are read and written, which JSON a badge accepts and produces, and
 * how badges move and swap in one list that holds both sides. The side is a flag on the badge
 * itself, so the order within a side follows from the order of the list. The edit tests pick
 * badges by id, change the list in place and compare the result as short texts. Decoding reports
 * bad input as an empty optional.
 */
#include "model/Badge.h"
#include "model/Color.h"
#include "platform/Json.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace {
Badge make(bool right, const QString& symbol) {
  Badge b;
  b.right = right;
  b.symbol = symbol;
  return b;
}
// Leaves out the random ids, so an expected order can be written down as text: a right badge R1
// becomes R1:R.
QStringList layout(const QList<Badge>& list) {
  QStringList out;
  for (const Badge& b : list) out.append(b.symbol + (b.right ? ":R" : ":L"));
  return out;
}
}  // namespace

TEST(Color, ParsesColourTexts) {
  struct Case {
    const char* text;
    std::optional<QRgb> rgb;
  };
  // Spaces and tabs are trimmed at both ends, but a leading newline is not. After the leading #
  // signs, six characters must read as a hexadecimal number, and a sign takes one of the six
  // places: +FFFFF gives 0x0FFFFF, -00000 gives 0, while -00001 is below zero and refused.
  const Case cases[] = {
      {"#FF9F0A", 0xFF9F0A},       {"#ff9f0a", 0xFF9F0A},       {"FF9F0A", 0xFF9F0A},
      {" \t#1E1B4B\t ", 0x1E1B4B}, {"##000000", 0x000000},      {"+FFFFF", 0x0FFFFF},
      {"-00000", 0x000000},        {"#FFF", std::nullopt},      {"#FF9F0A80", std::nullopt},
      {"#FF 9F0", std::nullopt},   {"0xFF9F", std::nullopt},    {"#GG9F0A", std::nullopt},
      {"-00001", std::nullopt},    {"\n#FF9F0A", std::nullopt}, {"\xC2\xA0#FF9F0A", 0xFF9F0A},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto color = Color::fromHex(QString::fromUtf8(c.text));
    ASSERT_EQ(color.has_value(), c.rgb.has_value()) << c.text;
    if (c.rgb) {
      // QColor::rgb() puts the opacity, 0xFF here, in the top byte, so it is masked off before
      // comparing with a six-digit value.
      EXPECT_EQ(color->rgb() & 0xFFFFFF, *c.rgb) << c.text;
    }
  }
}

TEST(Color, WritesUpperCaseHex) {
  EXPECT_EQ(Color::hex(*Color::fromHex("#ff9f0a")), "#FF9F0A");
  EXPECT_EQ(Color::hex(QColor(Qt::black)), "#000000");
  EXPECT_EQ(Color::hex(QColor()), "#000000");
  EXPECT_EQ(Color::hex(QColor(0x12, 0x34, 0x56, 0x80)), "#123456");  // opacity dropped
}

TEST(Badge, MadeInCodeHasDefaults) {
  Badge b;
  EXPECT_EQ(b.symbol, "star.fill");
  EXPECT_EQ(b.shape, BadgeShape::circle);
  EXPECT_FALSE(b.border);
  EXPECT_FALSE(b.right);
  EXPECT_FALSE(b.id.isNull());
  EXPECT_NE(Badge().id, b.id);
}

TEST(Badge, JsonRoundTripWritesOnlySetKeys) {
  Badge b;
  b.image = "/pics/cat.gif";
  b.plain = false;
  b.shape = BadgeShape::rounded;
  b.frames = 8;
  b.fps = 12.5;
  const QJsonObject o = b.toJson();
  EXPECT_TRUE(isUpperUuidText(o.value("id").toString()));
  EXPECT_EQ(o.value("shape").toString(), "rounded");
  EXPECT_FALSE(o.contains("text"));
  EXPECT_FALSE(o.contains("sprite"));
  // A value of false must not be confused with an unset one, whose key is left out like text
  // above.
  EXPECT_TRUE(o.contains("plain"));
  auto back = Badge::fromJson(o);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, b);
  EXPECT_EQ(qHash(*back), qHash(b));
  Badge other = b;
  other.color = "#ff0000";
  EXPECT_NE(other, b);
}

TEST(Badge, DecodingIsStrict) {
  const QString id = "4F3C2A10-0000-4000-8000-00000000ABCD";
  // Supplies id and symbol, so the cases vary just the remaining keys. The extra text must not be
  // empty, or the comma before it would make the JSON invalid.
  auto obj = [&](const QByteArray& extra) {
    return QJsonDocument::fromJson("{\"id\":\"" + id.toLatin1() + "\",\"symbol\":\"bolt\"," + extra + "}")
        .object();
  };
  struct Case {
    QByteArray extra;
    bool ok;
  };
  // A missing border is refused, null for the optional plain counts as unset, the unknown key
  // other is ignored, and 2.5 is refused because frames is a whole number.
  const Case cases[] = {
      {R"("shape":"circle","border":false,"right":true)", true},
      {R"("shape":"circle","border":false,"right":true,"plain":null,"other":5)", true},
      {R"("shape":"circle","right":true)", false},                 // border missing
      {R"("shape":"square","border":false,"right":true)", false},  // unknown shape
      {R"("shape":"Circle","border":false,"right":true)", false},  // case matters
      {R"("shape":"circle","border":"no","right":true)", false},   // wrong type
      {R"("shape":"circle","border":false,"right":true,"frames":2.5)", false},
      {R"("shape":"circle","border":false,"right":true,"text":7)", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Badge::fromJson(obj(c.extra)).has_value(), c.ok) << c.extra.constData();
  auto plainNull = Badge::fromJson(obj(R"("shape":"circle","border":false,"right":true,"plain":null)"));
  ASSERT_TRUE(plainNull);
  EXPECT_FALSE(plainNull->plain.has_value());
  EXPECT_FALSE(Badge::fromJson(QJsonDocument::fromJson(R"({"id":"nope","symbol":"a","shape":"circle",
      "border":false,"right":false})")
                                   .object()));
}

TEST(Badge, OneBadBadgeFailsTheWholeList) {
  QList<Badge> list{make(false, "a"), make(true, "b")};
  auto back = decodeBadges(encodeBadges(list));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, list);
  QByteArray broken = encodeBadges(list);
  // Relies on compact JSON with another key after border. If the writer's layout changed, nothing
  // would be removed and the next check would fail.
  broken.replace("\"border\":false,", "");
  EXPECT_FALSE(decodeBadges(broken));
  EXPECT_FALSE(decodeBadges("{}"));
  EXPECT_FALSE(decodeBadges(""));
  QMap<QString, Badge> icons{{"cargo", make(false, "shippingbox")}};
  EXPECT_EQ(decodeBadgeMap(encodeBadgeMap(icons)), icons);
  EXPECT_FALSE(decodeBadgeMap("[]"));
}

TEST(Badge, MoveKeepsAtMostFourPerSide) {
  // Moving R2 left in [R1, R2, L1]: inserted before the first left badge.
  QList<Badge> list{make(true, "R1"), make(true, "R2"), make(false, "L1")};
  // R2 leaves its place and L1 slides to index 1, where R2 is inserted, so it becomes the first
  // badge on the left.
  moveBadge(list, list[1].id, false);
  EXPECT_EQ(layout(list), (QStringList{"R1:R", "R2:L", "L1:L"}));

  // Moving right appends.
  list = {make(false, "L1"), make(true, "R1"), make(false, "L2")};
  moveBadge(list, list[0].id, true);
  EXPECT_EQ(layout(list), (QStringList{"R1:R", "L2:L", "L1:R"}));

  // Already on that side, or unknown id: nothing changes.
  const QList<Badge> before = list;
  moveBadge(list, list[0].id, true);
  moveBadge(list, QUuid::createUuid(), false);
  EXPECT_EQ(list, before);

  // Four on the right: full. Three: the fourth fits.
  QList<Badge> full{make(true, "R1"), make(true, "R2"), make(true, "R3"), make(true, "R4"),
                    make(false, "L1")};
  const QList<Badge> fullBefore = full;
  moveBadge(full, full[4].id, true);
  EXPECT_EQ(full, fullBefore);
  // Dropping R4 leaves three on the right and shifts L1 to index 3, so the same move now succeeds
  // as the fourth.
  full.removeAt(3);
  moveBadge(full, full[3].id, true);
  EXPECT_EQ(layout(full), (QStringList{"R1:R", "R2:R", "R3:R", "L1:R"}));

  // No left badge at all: a badge moved left goes to the end.
  QList<Badge> rights{make(true, "R1"), make(true, "R2")};
  moveBadge(rights, rights[0].id, false);
  EXPECT_EQ(layout(rights), (QStringList{"R2:R", "R1:L"}));
}

TEST(Badge, SwapKeepsTheSidesOfThePlaces) {
  QList<Badge> list{make(false, "L1"), make(false, "L2"), make(true, "R1"), make(true, "R2")};
  // L1 and R2 trade places but the flags stay with the positions: R2 at index 0 is now left and L1
  // at index 3 right. The number of badges on a side therefore stays the same.
  swapBadges(list, list[0].id, list[3].id);
  EXPECT_EQ(layout(list), (QStringList{"R2:L", "L2:L", "R1:R", "L1:R"}));
  const QList<Badge> before = list;
  swapBadges(list, list[0].id, QUuid::createUuid());
  swapBadges(list, list[1].id, list[1].id);
  EXPECT_EQ(list, before);
  QList<Badge> empty;
  swapBadges(empty, QUuid::createUuid(), QUuid::createUuid());
  EXPECT_TRUE(empty.isEmpty());
}
