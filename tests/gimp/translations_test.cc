// Started in German, GIMP shows our procedures with German menu labels and
// documentation, read from the catalogues installed beside the plug-ins.
#include "gimp_test_support.h"

namespace {

TEST(Translations, GermanMenuLabelsAndBlurbs)
{
  struct Expected {
    const char *procedure;
    const char *label;
    const char *blurb;
  };
  const Expected expected[] = {
      {"plug-in-prettle", "_Prettle …", "Das Foto schnell und einfach verschönern."},
      {"plug-in-rimline", "_Rimline …", "Das Foto mit einem Zierrahmen einfassen"},
      {"plug-in-frayedge", "_Frayedge …", "Dem Foto einen ausgefransten oder verzierten Rand geben."},
  };
  for (const Expected &e : expected) {
    GimpProcedure *procedure = gimp_pdb_lookup_procedure(gimp_get_pdb(), e.procedure);
    ASSERT_NE(procedure, nullptr) << e.procedure;
    EXPECT_STREQ(gimp_procedure_get_menu_label(procedure), e.label);
    EXPECT_STREQ(gimp_procedure_get_blurb(procedure), e.blurb);
  }
}

}  // namespace
