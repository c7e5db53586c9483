// Keeps dorod_ui a valid library while its folders are still empty.
namespace dorod_ui_detail {
int Anchor() { return 0; }
}  // namespace dorod_ui_detail
