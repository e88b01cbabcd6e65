# Startup and the first dialogs of both programs, run whole with the scripted front end.
# Each case is <script name>=<program target>.
set(startup_dir ${CMAKE_CURRENT_LIST_DIR}/startup)
foreach(spec
    fwpush_warning_cancel=fwpush-scripted
    fwpush_warning_continue=fwpush-scripted
    fwpush_two_image_start=fwpush-two-image-scripted
    fwrescue_welcome_close=fwrescue-scripted
    fwrescue_upgrade_warning_cancel=fwrescue-scripted
    noimage=fwpush-noimage-scripted)
  string(REPLACE "=" ";" pair ${spec})
  list(GET pair 0 name)
  list(GET pair 1 program)
  fw_net_test(NAME startup_${name} LABELS e2e TIMEOUT 120
              COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/startup_check.sh
                      $<TARGET_FILE:${program}> ${startup_dir}/${name})
endforeach()
