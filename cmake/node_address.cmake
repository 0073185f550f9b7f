# A built-in node address must be one a packet can hold: zone:net/node in
# decimal, zone 1-65535 (0 is no zone), net and node 0-65535. Anything else
# stops the configure with the reason.
function(ostrivane_check_node_address setting value)
  if(NOT "${value}" MATCHES "^([0-9]+):([0-9]+)/([0-9]+)$")
    message(FATAL_ERROR
      "${setting} is \"${value}\": it must be a node address zone:net/node, "
      "three decimal numbers such as 1:3614/100")
  endif()
  set(zone ${CMAKE_MATCH_1})
  set(net ${CMAKE_MATCH_2})
  set(node ${CMAKE_MATCH_3})
  foreach(part zone net node)
    string(LENGTH "${${part}}" digits)
    if(digits GREATER 5 OR ${part} GREATER 65535)
      message(FATAL_ERROR
        "${setting} is \"${value}\": its ${part} ${${part}} does not fit a packet "
        "(zone 1-65535, net and node 0-65535)")
    endif()
  endforeach()
  if(zone EQUAL 0)
    message(FATAL_ERROR "${setting} is \"${value}\": zone 0 is no zone (zone 1-65535, net and node 0-65535)")
  endif()
endfunction()

# cmake -DADDRESS=... -P node_address.cmake checks one address alone.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  ostrivane_check_node_address(ADDRESS "${ADDRESS}")
endif()
