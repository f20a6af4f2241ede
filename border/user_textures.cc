#include "user_textures.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pick_cell.h"
#include "plugin_support.h"
#include "regular_file.h"
#include "ui_support.h"

namespace browser {

namespace {

constexpr char folder_key[] = "frayedge-folder";
constexpr char press_key[] = "frayedge-press";
constexpr char filler_key[] = "frayedge-filler";
constexpr char table_key[] = "frayedge-table";
// Decoding is memory-bound: a few pictures at a time keep a page of large
// photos within reach of an ordinary machine.
constexpr gint decode_threads = 3;
constexpr gsize read_chunk = 64 * 1024;

GError *refusal(const char *reason)
{
  return g_error_new_literal(G_FILE_ERROR, G_FILE_ERROR_FAILED, reason);
}

// What the loader has told about the picture so far.
struct Decoding {
  gint fit;
  bool refused = false;
  // The rows that arrived.  The loader reports them only while it is not
  // asked to scale; a scaled picture counts on the loader's own checks.
  bool whole = false;
  std::vector<bool> rows;
};

// JPEG decodes at an eighth, a quarter or a half of its size, and vector
// pictures at any size; other loaders decode at full size whatever is asked
// (and, asked to scale, no longer report which rows arrived).
bool decodes_small(GdkPixbufLoader *loader)
{
  GdkPixbufFormat *format = gdk_pixbuf_loader_get_format(loader);
  if (!format)
    return false;
  plugin::GFreePtr<gchar> name{gdk_pixbuf_format_get_name(format)};
  return g_strcmp0(name.get(), "jpeg") == 0 || gdk_pixbuf_format_is_scalable(format);
}

void size_prepared(GdkPixbufLoader *loader, gint w, gint h, gpointer data)
{
  auto *decoding = static_cast<Decoding *>(data);
  if (w <= 0 || h <= 0 || gint64{w} * h > most_pixels) {
    decoding->refused = true;
    // A size of 0 x 0 makes the loader stop before it allocates anything.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  if (decoding->fit > 0 && (w > decoding->fit || h > decoding->fit) && decodes_small(loader)) {
    gdk_pixbuf_loader_set_size(loader, decoding->fit, decoding->fit);
    return;
  }
  decoding->whole = true;
  decoding->rows.assign(std::size_t(h), false);
}

void area_updated(GdkPixbufLoader *, gint, gint y, gint, gint h, gpointer data)
{
  std::vector<bool> &rows = static_cast<Decoding *>(data)->rows;
  for (gint row = std::max(y, 0); row < y + h && std::size_t(row) < rows.size(); ++row)
    rows[std::size_t(row)] = true;
}

// Feeds the open file to `loader`, at most most_bytes of it.
bool feed(GInputStream *file, GdkPixbufLoader *loader, GCancellable *cancellable, GError **error)
{
  std::vector<guchar> buffer(read_chunk);
  gint64 total = 0;
  for (;;) {
    if (g_cancellable_set_error_if_cancelled(cancellable, error))
      return false;
    const gssize n = g_input_stream_read(file, buffer.data(), buffer.size(), cancellable, error);
    if (n < 0)
      return false;
    if (n == 0)
      return true;
    total += n;
    if (total > most_bytes) {
      g_propagate_error(error, refusal(_("It is larger than 512 MiB.")));
      return false;
    }
    if (!gdk_pixbuf_loader_write(loader, buffer.data(), gsize(n), error))
      return false;
  }
}

// The picture with its transparent parts laid on white, as an RGB pixbuf.
GdkPixbuf *on_white(GdkPixbuf *picture)
{
  if (!gdk_pixbuf_get_has_alpha(picture))
    return GDK_PIXBUF(g_object_ref(picture));
  const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
  GdkPixbuf *flat = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  const guint8 *in = gdk_pixbuf_read_pixels(picture);
  guint8 *out = gdk_pixbuf_get_pixels(flat);
  const int in_stride = gdk_pixbuf_get_rowstride(picture), out_stride = gdk_pixbuf_get_rowstride(flat);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guint8 *p = in + std::size_t(y) * in_stride + 4 * x;
      for (int c = 0; c < 3; ++c)
        out[std::size_t(y) * out_stride + 3 * x + c] = guint8((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
    }
  return flat;
}

}  // namespace

gchar *user_texture_folder()
{
  return g_build_filename(gimp_directory(), "frayedge", nullptr);
}

GdkPixbuf *decode_user_picture(const gchar *path, gint fit, GCancellable *cancellable, GError **error)
{
  goffset size = 0;
  GError *opening = nullptr;
  plugin::ObjectPtr<GInputStream> file{plugin::regular_file_read(path, &size, &opening)};
  if (!file) {
    if (g_error_matches(opening, G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE)) {
      g_clear_error(&opening);
      opening = refusal(_("It is not a regular file."));
    }
    g_propagate_error(error, opening);
    return nullptr;
  }
  if (size > most_bytes) {
    g_propagate_error(error, refusal(_("It is larger than 512 MiB.")));
    return nullptr;
  }
  Decoding decoding{fit};
  plugin::ObjectPtr<GdkPixbufLoader> loader{gdk_pixbuf_loader_new()};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(size_prepared), &decoding);
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(area_updated), &decoding);
  GError *failure = nullptr;
  feed(file.get(), loader.get(), cancellable, &failure);
  file.reset();
  GError *unfinished = nullptr;
  if (!gdk_pixbuf_loader_close(loader.get(), &unfinished) && !failure)
    std::swap(failure, unfinished);
  g_clear_error(&unfinished);
  if (decoding.refused) {
    g_clear_error(&failure);
    failure = refusal(_("It claims more than 200 million pixels."));
  }
  GdkPixbuf *picture = failure ? nullptr : gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!failure && !picture)
    failure = refusal(_("It is not a picture."));
  if (!failure && decoding.whole && std::find(decoding.rows.begin(), decoding.rows.end(), false) != decoding.rows.end())
    failure = refusal(_("It is incomplete: some of its rows are missing."));
  if (failure) {
    g_propagate_error(error, failure);
    return nullptr;
  }
  return on_white(picture);
}

GdkPixbuf *load_user_picture(const gchar *path, gint width, gint height)
{
  plugin::ObjectPtr<GdkPixbuf> picture{decode_user_picture(path, 0, nullptr, nullptr)};
  if (!picture)
    return nullptr;
  return gdk_pixbuf_scale_simple(picture.get(), width, height, GDK_INTERP_BILINEAR);
}

gchar *texture_note_text(const char *address)
{
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> uri{
      address && address[0] ? g_uri_parse(address, G_URI_FLAGS_NONE, nullptr) : nullptr, g_uri_unref};
  const gchar *host = uri ? g_uri_get_host(uri.get()) : nullptr;
  bool real = host && host[0];
  // The names kept for examples (RFC 2606) lead nowhere.
  for (const char *example : {"example.org", "example.com", "example.net"})
    real = real && g_ascii_strcasecmp(host, example) != 0 &&
           !g_str_has_suffix(host, (std::string{"."} + example).c_str());
  if (real)
    return g_strdup_printf(_("You can download more textures at %s"), address);
  plugin::GFreePtr<gchar> folder{user_texture_folder()};
  plugin::GFreePtr<gchar> shown{g_filename_display_name(folder.get())};
  return g_strdup_printf(_("Your own pictures can be masks too: put folders of them into\n%s\nand each folder "
                           "appears here as a page."),
                         shown.get());
}

void create_custom_texture_page(GtkNotebook *notebook, const gchar *name, const gchar *path)
{
  GtkWidget *page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_container_set_border_width(GTK_CONTAINER(page), 12);
  // The tab shows a readable form of the name; the folder is opened by its
  // real name, which need not be valid UTF-8.
  g_object_set_data_full(G_OBJECT(page), folder_key, g_strdup(path), g_free);
  // Laid out as it will be filled, so that the notebook is as large from
  // the start as when the page is first shown; however few the user's
  // pictures, they lie as the masks of the "Top" page.
  g_object_set_data(G_OBJECT(page), table_key, ui::scrolled_thumbnail_page(page, ui::Cells::from_top_left));
  plugin::GFreePtr<gchar> shown{g_filename_display_name(name)};
  GtkWidget *label = gtk_label_new(shown.get());
  gtk_widget_show(page);
  gtk_notebook_append_page_menu(notebook, page, label, nullptr);
}

namespace {

struct Job {
  guint cell;
  plugin::GFreePtr<gchar> path;
  gint size;  // the thumbnail's side in the screen's pixels
};

struct Decoded {
  guint cell;
  plugin::ObjectPtr<GdkPixbuf> pixbuf;  // nullptr: not a picture, or cancelled
};

// The next picture the workers have decoded, or nothing.
std::unique_ptr<Decoded> next_decoded(GAsyncQueue *done)
{
  return std::unique_ptr<Decoded>{static_cast<Decoded *>(g_async_queue_try_pop(done))};
}

void decode_job(gpointer data, gpointer user_data);
gboolean deliver(gpointer data);

gboolean dispatch_ready(GSource *, GSourceFunc callback, gpointer data)
{
  return callback(data);
}
// GLib only reads a source's functions.
constexpr GSourceFuncs ready_funcs = {nullptr, nullptr, dispatch_ready, nullptr, nullptr, nullptr};

// The thumbnails of a notebook's user pages on their way: worker threads
// decode, the main loop puts each picture into its cell.  Only gdk-pixbuf
// runs in the workers.
struct Filler {
  explicit Filler(PressHandler cell_press) : press(cell_press)
  {
    g_source_set_callback(source, deliver, this, nullptr);
    g_source_attach(source, nullptr);
  }
  // Stops what is pending: running decodes end at their next chunk, queued
  // ones end at once, and nothing is delivered afterwards.
  ~Filler()
  {
    g_cancellable_cancel(cancellable.get());
    g_thread_pool_free(pool, FALSE, TRUE);
    g_source_destroy(source);
    g_source_unref(source);
    while (next_decoded(done)) {
    }
    g_async_queue_unref(done);
  }
  Filler(const Filler &) = delete;
  Filler &operator=(const Filler &) = delete;

  PressHandler press;  // the cells' presses
  plugin::ObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  GAsyncQueue *done = g_async_queue_new();  // Decoded, from the workers
  // Made ready by a worker when something is done.
  GSource *source = g_source_new(const_cast<GSourceFuncs *>(&ready_funcs), sizeof(GSource));
  GThreadPool *pool = g_thread_pool_new(decode_job, this, decode_threads, FALSE, nullptr);
  std::vector<plugin::ObjectPtr<GtkWidget>> images;  // the cells' pictures
  guint pending = 0;
};

void decode_job(gpointer data, gpointer user_data)
{
  const std::unique_ptr<Job> job{static_cast<Job *>(data)};
  auto *filler = static_cast<Filler *>(user_data);
  plugin::ObjectPtr<GdkPixbuf> pixbuf;
  if (!g_cancellable_is_cancelled(filler->cancellable.get()))
    pixbuf.reset(decode_user_picture(job->path.get(), job->size, filler->cancellable.get(), nullptr));
  g_async_queue_push(filler->done, new Decoded{job->cell, std::move(pixbuf)});
  g_source_set_ready_time(filler->source, 0);
}

gboolean deliver(gpointer data)
{
  auto *filler = static_cast<Filler *>(data);
  g_source_set_ready_time(filler->source, -1);
  while (const std::unique_ptr<Decoded> decoded = next_decoded(filler->done)) {
    if (decoded->pixbuf) {
      GtkWidget *image = filler->images[decoded->cell].get();
      const gint size = ui::device_pixels(image, ui::thumbnail_size);
      plugin::ObjectPtr<GdkPixbuf> thumbnail{
          gdk_pixbuf_scale_simple(decoded->pixbuf.get(), size, size, GDK_INTERP_BILINEAR)};
      ui::thumbnail_show(image, thumbnail.get());
    }
    --filler->pending;
  }
  return G_SOURCE_CONTINUE;
}

void notebook_destroyed(GtkWidget *notebook, gpointer)
{
  g_object_set_data(G_OBJECT(notebook), filler_key, nullptr);
}

}  // namespace

gboolean create_custom_texture_pages(GtkNotebook *notebook, PressHandler press)
{
  plugin::GFreePtr<gchar> folder{user_texture_folder()};
  const std::unique_ptr<GDir, decltype(&g_dir_close)> dir{g_dir_open(folder.get(), 0, nullptr), g_dir_close};
  if (!dir)
    return FALSE;
  gboolean appended = FALSE;
  while (const gchar *name = g_dir_read_name(dir.get())) {
    if (is_hidden(name))
      continue;
    plugin::GFreePtr<gchar> path{g_build_filename(folder.get(), name, nullptr)};
    if (!g_file_test(path.get(), G_FILE_TEST_IS_DIR))
      continue;
    create_custom_texture_page(notebook, name, path.get());
    appended = TRUE;
  }
  if (appended) {
    g_object_set_data_full(G_OBJECT(notebook), filler_key, new Filler(press),
                           [](gpointer filler) { delete static_cast<Filler *>(filler); });
    g_signal_connect(notebook, "destroy", G_CALLBACK(notebook_destroyed), nullptr);
  }
  return appended;
}

void textures_switch_page(GtkNotebook *notebook, GtkWidget *, guint page_num, gpointer user_data)
{
  auto *timestamps = static_cast<GArray *>(user_data);
  if (page_num == 0 || page_num >= timestamps->len || g_array_index(timestamps, gint64, page_num) > 0)
    return;
  auto *filler = static_cast<Filler *>(g_object_get_data(G_OBJECT(notebook), filler_key));
  GtkWidget *page = gtk_notebook_get_nth_page(notebook, gint(page_num));
  auto *table = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(page), table_key));
  const auto *folder = static_cast<const gchar *>(g_object_get_data(G_OBJECT(page), folder_key));
  const std::unique_ptr<GDir, decltype(&g_dir_close)> dir{filler && folder ? g_dir_open(folder, 0, nullptr) : nullptr,
                                                          g_dir_close};
  if (dir && table) {
    ui::GridCursor cursor;
    while (const gchar *name = g_dir_read_name(dir.get())) {
      if (is_hidden(name))
        continue;
      gchar *path = g_build_filename(folder, name, nullptr);
      // The name as the user reads it, whatever its encoding.
      plugin::GFreePtr<gchar> shown{g_filename_display_name(name)};
      GtkWidget *thumbnail = texture_thumbnail_new(nullptr, shown.get(), filler->press, path);
      // The path is the pick's record and lives as long as its cell.
      g_object_set_data_full(G_OBJECT(thumbnail), press_key, path, g_free);
      GtkWidget *cell = ui::captioned_cell_new(thumbnail, shown.get(), true);
      ui::grid_attach(table, cell, cursor);
      gtk_widget_show(cell);
      filler->images.emplace_back(GTK_WIDGET(g_object_ref(ui::pick_cell_thumbnail(thumbnail))));
      ++filler->pending;
      g_thread_pool_push(filler->pool,
                         new Job{guint(filler->images.size() - 1), plugin::GFreePtr<gchar>{g_strdup(path)},
                                 ui::device_pixels(filler->images.back().get(), ui::thumbnail_size)}, nullptr);
    }
  }
  g_array_index(timestamps, gint64, page_num) = g_get_real_time() / G_USEC_PER_SEC;
}

guint pending_thumbnails(GtkNotebook *notebook)
{
  const auto *filler = static_cast<const Filler *>(g_object_get_data(G_OBJECT(notebook), filler_key));
  return filler ? filler->pending : 0;
}

}  // namespace browser
