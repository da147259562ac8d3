# fish completion for quorrin-list
complete -c quorrin-list -l format -x -a 'tsv json' -d 'Output form'
complete -c quorrin-list -l sub-ifds -d 'Also list SubIFD trees and the Interoperability directory'
complete -c quorrin-list -l maker-notes -d 'Also list the maker notes'
complete -c quorrin-list -l map -d 'Print the byte map instead of the listing'
complete -c quorrin-list -l map-all -d 'The byte map with every strip and tile on a line of its own'
complete -c quorrin-list -s h -l help -d 'Show the help'
complete -c quorrin-list -l version -d 'Show the version'
