// A plug-in that runs GoogleTest inside GIMP: the tests make images, call our
// procedures and the engine, and read back what GIMP reports.
#include <libgimp/gimp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct GimpTest {
  GimpPlugIn parent_instance;
};
struct GimpTestClass {
  GimpPlugInClass parent_class;
};

GType gimp_test_get_type();
G_DEFINE_TYPE(GimpTest, gimp_test, GIMP_TYPE_PLUG_IN)

static GimpValueArray *gimp_test_run(GimpProcedure *procedure, GimpProcedureConfig *config, gpointer)
{
  gchar *filter = nullptr;
  gchar *output = nullptr;
  g_object_get(config, "filter", &filter, "output", &output, nullptr);
  std::vector<std::string> args{"gimp-test", std::string{"--gtest_filter="} + (filter ? filter : "*"),
                                std::string{"--gtest_output=xml:"} + (output ? output : "")};
  g_free(filter);
  g_free(output);
  std::vector<char *> argv;
  for (auto &arg : args)
    argv.push_back(arg.data());
  int argc = int(argv.size());
  testing::InitGoogleTest(&argc, argv.data());
  const int failed = RUN_ALL_TESTS();
  return gimp_procedure_new_return_values(procedure, failed ? GIMP_PDB_EXECUTION_ERROR : GIMP_PDB_SUCCESS, nullptr);
}

static GList *gimp_test_query_procedures(GimpPlugIn *)
{
  return g_list_append(nullptr, g_strdup(PROCEDURE_NAME));
}

static GimpProcedure *gimp_test_create_procedure(GimpPlugIn *plug_in, const gchar *name)
{
  if (g_strcmp0(name, PROCEDURE_NAME) != 0)
    return nullptr;
  GimpProcedure *procedure = gimp_procedure_new(plug_in, name, GIMP_PDB_PROC_TYPE_PLUGIN, gimp_test_run, nullptr, nullptr);
  gimp_procedure_set_documentation(procedure, "Runs the in-GIMP tests", nullptr, name);
  gimp_procedure_set_attribution(procedure, "tests", "tests", "2026");
  gimp_procedure_add_string_argument(procedure, "filter", "Filter", "GoogleTest filter", "*", G_PARAM_READWRITE);
  gimp_procedure_add_string_argument(procedure, "output", "Output", "XML result file", "", G_PARAM_READWRITE);
  return procedure;
}

static void gimp_test_class_init(GimpTestClass *klass)
{
  GimpPlugInClass *plug_in_class = GIMP_PLUG_IN_CLASS(klass);
  plug_in_class->query_procedures = gimp_test_query_procedures;
  plug_in_class->create_procedure = gimp_test_create_procedure;
  plug_in_class->set_i18n = nullptr;
}

static void gimp_test_init(GimpTest *)
{
}

GIMP_MAIN(gimp_test_get_type())
