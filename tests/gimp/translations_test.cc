// Started in German, GIMP shows our procedures with German menu labels and
// documentation, read from the catalogues installed beside the plug-ins.
#include "gimp_test_support.h"

#include <string>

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

// The border plug-ins' submenu is named in German too ("Rand", as GIMP's own
// Select > Border), where GIMP's menus above it keep their own names.
TEST(Translations, GermanBorderSubmenu)
{
  for (const char *name : {"plug-in-rimline", "plug-in-frayedge"}) {
    GimpProcedure *procedure = gimp_pdb_lookup_procedure(gimp_get_pdb(), name);
    ASSERT_NE(procedure, nullptr) << name;
    GList *paths = gimp_procedure_get_menu_paths(procedure);
    ASSERT_EQ(g_list_length(paths), 1u) << name;
    // GIMP 3.2 keeps the path without its closing slash.
    std::string path = static_cast<const char *>(paths->data);
    if (!path.empty() && path.back() == '/')
      path.pop_back();
    EXPECT_EQ(path, "<Image>/Filters/Prettle/Rand") << name;
  }
}

// A refusal reads in the user's language too.
TEST(Translations, GermanRefusalOfAColourEffectOnAGrayscaleImage)
{
  gimp_test::Image image = gimp_test::photo(8, 8, GIMP_GRAY);
  const gimp_test::Result result = gimp_test::run_image_procedure(
      "plug-in-prettle", GIMP_RUN_NONINTERACTIVE, image.image.get(), {GIMP_DRAWABLE(image.layer)}, 2);
  EXPECT_EQ(result.status, GIMP_PDB_EXECUTION_ERROR);
  EXPECT_NE(result.message.find("Graustufenbild"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("Bild > Modus > RGB"), std::string::npos) << result.message;
}

}  // namespace
